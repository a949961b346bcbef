// A scene the build list does not hold, or holds but has no file for, is replaced by the
// project's first scene (project.json "first_scene"), else by the build list's first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* name;
    const char* project;  // project.json
    const char* load;     // the scene asked for
    const char* loaded;   // the scene on show after the frame
};

const Case kCases[] = {
    {"unknown_name_gives_first_scene", R"({"format": 1, "first_scene": "hub"})", "nosuch", "hub"},
    {"unmade_scene_gives_first_scene", R"({"format": 1, "first_scene": "hub"})", "planned", "hub"},
    {"without_first_scene_the_list_opens", R"({"format": 1})", "nosuch", "intro"},
    {"a_made_scene_loads_itself", R"({"format": 1, "first_scene": "hub"})", "intro", "intro"},
};

struct FirstScene : ::testing::TestWithParam<Case> {
    fs::path root = fs::temp_directory_path() /
                    ("zulan-first-scene-" + std::to_string(::getpid()) + "-" + GetParam().name);
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    void SetUp() override {
        fs::remove_all(root);
        write("project.json", GetParam().project);
        write("build_list.json", R"({"format": 1, "scenes": ["intro", "hub", "planned"]})");
        write("scenes/intro.json", R"({"format": 1, "objects": [{"name": "intro_root"}]})");
        write("scenes/hub.json", R"({"format": 1, "objects": [{"name": "hub_root"}]})");
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_P(FirstScene, MissingSceneIsReplaced) {
    const Case& c = GetParam();
    zl::testkit::Harness h(root);
    ASSERT_TRUE(h.content_errors().empty()) << h.content_errors().front();
    h.world().scenes().load(std::string_view(c.load));
    h.step();
    EXPECT_EQ(h.world().scenes().active_name(), c.loaded);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstScene, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
