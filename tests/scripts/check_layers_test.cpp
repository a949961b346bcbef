// scripts/check-layers: the repository passes it, and a small tree with one include each shows
// which edges it lets through and which it names as forbidden.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/shell.hpp"

namespace fs = std::filesystem;

namespace {

// The content directory must be a direct child of the repository and its path must not end in a
// slash: parent_path() of "/r/content" is "/r", but of "/r/content/" it is "/r/content".
const fs::path kRepo = fs::path(ZULAN_CONTENT_DIR).parent_path();

using Result = zl::testkit::ShellResult;

Result check_layers(const fs::path& root) {
    // The script is the repository's own even when `root` is a temporary tree. stderr is joined to
    // stdout so that the findings land in `out` whichever stream they use, and stdin is empty so
    // that nothing can wait for input.
    std::string cmd =
        (kRepo / "scripts/check-layers").string() + " --root " + root.string() + " 2>&1 </dev/null";
    return zl::testkit::run_shell_exit(cmd);
}

TEST(CheckLayers, RepositoryKeepsItsLayers) {
    auto r = check_layers(kRepo);
    EXPECT_EQ(r.status, 0) << r.out;
}

struct Case {
    // Becomes both the gtest parameter name and part of a directory name, so it must be unique and
    // keep to letters, digits and underscores.
    const char* name;
    const char* file;      // the one source file of the tree
    const char* include;   // its one include, on line 2
    const char* reported;  // in the output when forbidden; nullptr: allowed
};

const Case kCases[] = {
    {"core_includes_scene", "engine/core/world.cpp", "engine/scene/scene_manager.hpp",
     "core -> scene is not allowed"},
    {"ui_includes_render", "engine/ui/ui_system.cpp", "engine/render/camera.hpp",
     "ui -> render is not allowed"},
    {"net_includes_platform", "engine/net/playfab.cpp", "engine/platform/device.hpp",
     "net -> platform is not allowed"},
    {"engine_includes_game", "engine/render/renderer.cpp", "game/ride/motor.hpp",
     "engine/ may not include game/"},
    {"engine_top_includes_app", "engine/engine_types.cpp", "app/options.hpp",
     "engine/ may not include app/"},
    {"game_includes_app", "game/ride/motor.cpp", "app/options.hpp", "game/ may not include app/"},
    {"server_includes_game", "server/db.cpp", "game/ride/motor.hpp",
     "server/ may not include game/"},
    {"unknown_module", "engine/newthing/a.cpp", "engine/core/log.hpp",
     "\"newthing\" is not in the layer table"},
    {"unknown_target_module", "engine/platform/app.cpp", "engine/newthing/a.hpp",
     "\"newthing\" is not in the layer table"},
    {"render_includes_ui", "engine/render/renderer.cpp", "engine/ui/widgets.hpp", nullptr},
    {"content_check_sits_on_top", "engine/scene/content_check.cpp",
     "engine/anim/animation_controller.hpp", nullptr},
    {"engine_types_sits_on_top", "engine/engine_types.cpp", "engine/platform/app.hpp", nullptr},
    {"same_module", "engine/core/world.cpp", "engine/core/game_object.hpp", nullptr},
    {"game_includes_engine", "game/ride/motor.cpp", "engine/platform/app.hpp", nullptr},
};

struct CheckLayersTree : ::testing::TestWithParam<Case> {
    // Set while the fixture is constructed, when gtest has already set the parameter. The process
    // id keeps parallel runs apart, the name keeps the cases of one run apart.
    fs::path dir = fs::temp_directory_path() /
                   ("zulan-layers-" + std::to_string(::getpid()) + "-" + GetParam().name);
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "engine/core");
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_P(CheckLayersTree, NamesTheForbiddenEdge) {
    const Case& c = GetParam();
    fs::create_directories((dir / c.file).parent_path());
    std::ofstream(dir / c.file) << "// one include\n#include \"" << c.include << "\"\n";
    auto r = check_layers(dir);
    if (!c.reported) {
        EXPECT_EQ(r.status, 0) << r.out;
        return;
    }
    // Exactly 1, so a script that breaks with another status does not pass for one that found a
    // forbidden edge.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(std::string(c.file) + ":2: includes \"" + c.include + "\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(c.reported), std::string::npos) << r.out;
}

// The case name ends the test name, as in Edges/CheckLayersTree.NamesTheForbiddenEdge/same_module.
INSTANTIATE_TEST_SUITE_P(Edges, CheckLayersTree, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
