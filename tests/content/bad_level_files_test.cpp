// Faults in the level files (short ride levels, the themes, the shared ride stage, score levels,
// the build list), each in a copy of the game's own content: the content check names the file
// that holds the fault and the field, and the game loads the scene without crashing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/content_check.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"

using namespace zl;
namespace fs = std::filesystem;

namespace {

// A copy of content/: the level files and the build list are copied (a case spoils them), the
// rest is linked.
struct ContentCopy {
    fs::path root;

    ContentCopy() {
        static int n = 0;
        root = fs::temp_directory_path() /
               ("zulan-levels-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(root);
        fs::create_directories(root);
        const fs::path real = ZULAN_CONTENT_DIR;
        for (auto& e : fs::directory_iterator(real)) {
            const std::string name = e.path().filename().string();
            if (name == "levels" || name == "scenes")
                fs::copy(e.path(), root / name, fs::copy_options::recursive);
            else if (name == "build_list.json")
                fs::copy_file(e.path(), root / name);
            else
                fs::create_directory_symlink(e.path(), root / name);
        }
    }
    ~ContentCopy() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    json read(const std::string& rel) const {
        std::ifstream in(root / rel);
        return json::parse(in);
    }
    void write(const std::string& rel, const json& j) const {
        std::ofstream(root / rel) << j.dump(1);
    }
    void edit(const std::string& rel, const std::function<void(json&)>& f) const {
        json j = read(rel);
        f(j);
        write(rel, j);
    }
};

const char* const kThemes = "levels/themes.json";
const char* const kBase = "levels/ride_base.json";

json& component_of(json& object, const std::string& type) {
    for (auto& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no component " + type);
}

struct Case {
    const char* name;
    std::function<void(const ContentCopy&)> spoil;
    const char* file;   // the file the error names
    const char* field;  // the JSON path in it
    const char* scene;  // loaded in the game afterwards
};

void register_types() {
    testkit::register_engine_types();
    zulan::register_game_types(Registry::global());
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

auto theme_without(const char* field) {
    return [field](const ContentCopy& c) {
        c.edit(kThemes, [&](json& j) { j["themes"]["city_morning"].erase(field); });
    };
}

const Case kCases[] = {
    {"theme_without_hud_text", theme_without("hud_text"), kThemes, "/themes/city_morning/hud_text",
     "ride_1"},
    {"theme_without_sky", theme_without("sky"), kThemes, "/themes/city_morning/sky", "ride_1"},
    {"theme_without_far", theme_without("far"), kThemes, "/themes/city_morning/far", "ride_1"},
    {"theme_without_near", theme_without("near"), kThemes, "/themes/city_morning/near", "ride_1"},
    {"theme_sun_a_string",
     [](const ContentCopy& c) {
         c.edit(kThemes, [](json& j) { j["themes"]["city_morning"]["sun"] = "-1"; });
     },
     kThemes, "/themes/city_morning/sun", "ride_1"},
    {"theme_sky_not_a_colour",
     [](const ContentCopy& c) {
         c.edit(kThemes, [](json& j) { j["themes"]["city_morning"]["sky"] = "#blue"; });
     },
     kThemes, "/themes/city_morning/sky", "ride_1"},
    {"theme_a_number",
     [](const ContentCopy& c) {
         c.edit(kThemes, [](json& j) { j["themes"]["city_morning"] = 7; });
     },
     kThemes, "/themes/city_morning", "ride_1"},
    {"themes_a_list",
     [](const ContentCopy& c) { c.edit(kThemes, [](json& j) { j["themes"] = json::array({1}); }); },
     kThemes, "/themes", "ride_1"},
    {"level_format_a_string",
     [](const ContentCopy& c) { c.edit("scenes/ride_1.json", [](json& j) { j["format"] = "1"; }); },
     "scenes/ride_1.json", "/format", "ride_1"},
    {"level_too_long",
     [](const ContentCopy& c) { c.edit("scenes/ride_1.json", [](json& j) { j["length"] = 1e9; }); },
     "scenes/ride_1.json", "/length", "ride_1"},
    {"level_rival_overrides_a_number",
     [](const ContentCopy& c) {
         c.edit("scenes/ride_1.json", [](json& j) {
             j["rival"] = {{"template", "car_1"}, {"name", "rival"}, {"overrides", 5}};
             j["overrides"] = {{"rival", {{"components", {{"SpriteRenderer", {{"order", 1}}}}}}}};
         });
     },
     "scenes/ride_1.json", "/overrides", "ride_1"},
    {"stage_first_music_not_an_object",
     [](const ContentCopy& c) {
         c.edit(kBase, [](json& j) {
             component_of(j["objects"][1], "sound_manager")["musics"][0] = "music_ride1";
         });
     },
     kBase, "/objects/1/components/0/musics/0", "ride_1"},
    {"stage_unknown_key",
     [](const ContentCopy& c) { c.edit(kBase, [](json& j) { j["objects"][0]["junk"] = 1; }); },
     kBase, "/objects/0/junk", "ride_1"},
    {"stage_without_spawner",
     [](const ContentCopy& c) {
         c.edit(kBase, [](json& j) { j["objects"][0]["children"].erase(0); });
     },
     kBase, "the ride stage has no \"Main Camera/spawner\"", "ride_1"},
    {"stage_component_type_a_number",
     [](const ContentCopy& c) {
         c.edit(kBase, [](json& j) { j["objects"][0]["components"][0]["type"] = 3; });
     },
     kBase, "/objects/0/components/0", "ride_1"},
    // A score level written out whole is checked like any scene.
    {"score_terrain_point_out_of_order",
     [](const ContentCopy& c) {
         json ground = {
             {"template", "ground_hills"},
             {"overrides",
              {{".",
                {{"components",
                  {{"Terrain",
                    {{"points", {{-10, 0}, {0, 0}, {10, 0}, {20, 0}, {-5, 0.5}}}}}}}}}}}};
         c.write("scenes/score_1.json", {{"format", 1}, {"objects", {ground}}});
     },
     "scenes/score_1.json", "/components/Terrain/points/4", "score_1"},
    {"score_piece_of_no_kind",
     [](const ContentCopy& c) {
         c.edit("scenes/score_1.json", [](json& j) { j["pieces"][1] = {{"hop", 3}}; });
     },
     "scenes/score_1.json", "/pieces/1", "score_1"},
    {"score_step_of_nothing",
     [](const ContentCopy& c) {
         c.edit("scenes/score_3.json", [](json& j) { j["pieces"][2] = {{"step", 0}}; });
     },
     "scenes/score_3.json", "/pieces/2/step", "score_3"},
    {"score_theme_unknown",
     [](const ContentCopy& c) {
         c.edit("scenes/score_20.json", [](json& j) { j["theme"] = "moon"; });
     },
     "scenes/score_20.json", "/theme", "score_20"},
    {"score_theme_ground_not_a_template",
     [](const ContentCopy& c) {
         c.edit("levels/score_themes.json",
                [](json& j) { j["themes"]["night"]["ground"] = "ground_moon"; });
     },
     "levels/score_themes.json", "/themes/night/ground", "score_18"},
    {"listed_scene_without_file",
     [](const ContentCopy& c) { fs::remove(c.root / "scenes" / "score_2.json"); },
     "scenes/score_2.json", "has no file", "score_2"},
};

class BadLevelFile : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { register_types(); }
    void TearDown() override { log::set_quiet(false); }
};

TEST_P(BadLevelFile, IsOneErrorNamingItsFileAndFieldAndTheSceneStillLoads) {
    const Case& c = GetParam();
    ContentCopy copy;
    c.spoil(copy);
    auto errors = content_errors(copy.root);
    ASSERT_FALSE(errors.empty());
    std::string all;
    int hits = 0;
    for (auto& e : errors) {
        all += e + "\n";
        hits += e.find(c.file) != std::string::npos && e.find(c.field) != std::string::npos;
    }
    EXPECT_EQ(hits, 1) << all;
    // A fault of a shared file is its own, not the levels' that use it.
    if (std::string(c.file).rfind("levels/", 0) == 0) {
        for (auto& e : errors) EXPECT_EQ(e.find("scenes/ride_"), std::string::npos) << e;
    }

    log::set_quiet(true);
    testkit::Harness h(copy.root);
    h.load(c.scene);
    h.step(30);
    // A ride that cannot be laid over its stage loads as an empty scene; the others are there.
    EXPECT_EQ(h.world().scenes().active_name(),
              std::string(c.scene) == "score_2" ? "menu" : c.scene);
}

INSTANTIATE_TEST_SUITE_P(Levels, BadLevelFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value of the stage with a fault in every one of its many entries: each entry is reported
// once, at its path in the stage, however many levels are laid over it.
TEST(BadLevelFileReports, AStageFaultIsReportedOnceForAllLevels) {
    register_types();
    ContentCopy copy;
    copy.edit(kBase, [](json& j) {
        component_of(j["objects"][1], "sound_manager")["sounds"] = json::array({1, 2, 3});
    });
    auto errors = content_errors(copy.root);
    ASSERT_EQ(errors.size(), 3u) << errors.front();
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(errors[size_t(i)].find("levels/ride_base.json: /objects/1/components/0/sounds/" +
                                         std::to_string(i) + ": "),
                  std::string::npos)
            << errors[size_t(i)];
}

// The shipped content checks clean: every listed scene has its file, every file reads.
TEST(ShippedContent, ChecksWithoutAnError) {
    register_types();
    auto errors = content_errors(ZULAN_CONTENT_DIR);
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors, the first: " << errors.front();
}

}  // namespace
