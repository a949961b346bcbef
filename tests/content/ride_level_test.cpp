// The short ride-level file: what the loader makes of it, and how it reports a broken one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/engine_types.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/content_check.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/traffic/formation_cars.hpp"
#include "game/traffic/spawnObjects.hpp"

using namespace zl;

namespace {

// Feeds small ride levels to the content library and checks both results it can give: a built
// scene, or error lines naming the file and the JSON path. A level starts from the valid base made
// here, with the test's own fields laid over it, and goes in under the name ride_1. Tests of
// broken levels search the errors that expand returns, while tests of good ones load the scene in
// a harness and inspect its objects. One test writes a content folder to disk instead, to run the
// whole content check.
json level_of(json fields) {
    json l = {{"format", 1}, {"expand", "ride"}, {"theme", "city_morning"}, {"length", 300}};
    // Merges at the top level only: a field given by a test replaces the default whole, so a theme
    // of "moon" swaps out the theme and keeps the length at 300.
    l.update(fields);
    return l;
}

struct RideLevelFile : ::testing::Test {
    void SetUp() override {
        register_engine_types(Registry::global());
        zulan::register_game_types(Registry::global());
    }

    // Expands `level` as the scene "ride_1" (its file is content/scenes/ride_1.json).
    std::vector<std::string> expand(testkit::Harness& h, const json& level,
                                    std::optional<json>* out = nullptr) {
        // Adding under a name already in use has to replace the level, because the table tests
        // call this again and again on one harness.
        h.content().add_scene("ride_1", level);
        std::vector<std::string> errors;
        auto s = h.content().read_scene(*h.content().scene_by_name("ride_1"), errors);
        if (out) *out = s;
        return errors;
    }
};

TEST_F(RideLevelFile, ABrokenFieldIsNamedWithTheLevelFileAndItsPath) {
    struct Case {
        json fields;
        const char* path;  // the JSON path the error names
        const char* says;
    };
    // An index in a path counts from zero: of car_1 and car_9 the second is unknown, hence
    // /traffic/cars/1. A missing field is reported at the path it would have had.
    const std::vector<Case> cases = {
        {{{"theme", "moon"}}, "/theme", "no theme \"moon\""},
        {{{"length", "far"}}, "/length", "expected a number"},
        {{{"lenght", 900}}, "/lenght", "unknown field"},
        {{{"odds", {{"coin", 2.5}}}}, "/odds/coin", "whole number"},
        {{{"odds", {{"obstacles", 3}}}}, "/odds/obstacles", "unknown field"},
        {{{"police", {{"parked", 0}}}}, "/police/parked", "whole number"},
        {{{"traffic", {{"every", 35}}}}, "/traffic/every", "multiple of 10"},
        {{{"traffic", {{"cars", {"car_1", "car_9"}}}}}, "/traffic/cars/1", "no template \"car_9\""},
        {{{"pedestrians", json::array()}}, "/pedestrians", "list of template names"},
        {{{"turbos", {{{"at", 100}, {"lane", 4}}}}}, "/turbos/0/lane", "lane from 0"},
        {{{"turbos", {{{"lane", 1}}}}}, "/turbos/0/at", "missing"},
        {{{"hazards", {{"every", 0}}}}, "/hazards/every", "at least"},
        {{{"script", {{"speed", 3}}}}, "/script", "\"type\""},
        // A gift the game does not know (which level pays which is story_rules' check).
        {{{"gift", "gift7"}},
         "/gift",
         "expected a gift key (\"gift\", \"gift1\", \"gift2\") or null"},
        {{{"overrides", {{"Canvas/nothing", {{"active", false}}}}}},
         "/overrides/Canvas/nothing",
         "no object"},
        {{{"overrides", {{"GameManager", {{"components", {{"spawnObjects", {{"coin", "x"}}}}}}}}}},
         "/overrides/GameManager/components/spawnObjects",
         "has no component"},
    };
    testkit::Harness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        auto errors = expand(h, level_of(c.fields));
        // Has to be an ASSERT: the failure message below reads errors[0], which an empty list does
        // not have.
        ASSERT_FALSE(errors.empty());
        std::string want = std::string("content/scenes/ride_1.json: ") + c.path + ": ";
        // Path and wording must stand in the same error line, or a right path with a wrong reason
        // could pass. Other errors beside it are allowed.
        bool found = std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.find(want) != std::string::npos && e.find(c.says) != std::string::npos;
        });
        EXPECT_TRUE(found) << "wanted \"" << want << "..." << c.says << "\", got: " << errors[0];
    }
    // The two required fields.
    json bare = {{"format", 1}, {"expand", "ride"}};
    // One read must report both missing fields; a loader that stopped at the first would fail
    // here.
    auto errors = expand(h, bare);
    std::string all;
    for (auto& e : errors) all += e + "\n";
    EXPECT_NE(all.find("ride_1.json: /theme: missing"), std::string::npos) << all;
    EXPECT_NE(all.find("ride_1.json: /length: missing"), std::string::npos) << all;
}

TEST_F(RideLevelFile, TheContentCheckNamesTheLevelFileOfABrokenLevel) {
    // A content folder of the game's own data with one broken level in place of ride_1.
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's folder.
    // Leftovers under the same name are cleared first, because creating a symlink over an existing
    // one throws.
    fs::path dir = fs::temp_directory_path() / ("zulan_level_check_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::path real = ZULAN_CONTENT_DIR;
    // Links spare copying the real content, and remove_all later deletes the links themselves
    // without following them into the shipped folder.
    for (const char* part : {"project.json", "templates", "levels", "animations", "art", "sounds"})
        if (fs::exists(real / part)) fs::create_directory_symlink(real / part, dir / part);
    {
        // The temporary streams close at the end of their statements, so both files are complete
        // on disk before the check reads them.
        std::ofstream(dir / "build_list.json") << R"({"format": 1, "scenes": ["menu", "ride_1"]})";
        fs::create_symlink(real / "scenes" / "menu.json", dir / "scenes" / "menu.json");
        std::ofstream(dir / "scenes" / "ride_1.json")
            << level_of({{"odds", {{"pedestrian", "often"}}}}).dump();
    }
    auto errors = content_errors(dir);
    // Runs before the asserts, since a failed ASSERT returns at once and would leave the folder
    // behind.
    fs::remove_all(dir);
    // Exactly one: the linked content must add no error of its own.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
    EXPECT_NE(errors[0].find("scenes/ride_1.json: /odds/pedestrian: "), std::string::npos)
        << errors[0];
}

// Markers must lie at 0, every, 2 * every and so on, to at least 150 past the target. With every
// 40 and length 700 that is 850, so the last one is at 880 or beyond.
TEST_F(RideLevelFile, TheRoadCarriesAMarkerAtEveryStepOfTrafficFromTheStartToPastTheTarget) {
    struct Case {
        int every;
        double length;
    };
    for (const Case c : {Case{30, 300}, Case{40, 700}, Case{10, 120}}) {
        SCOPED_TRACE("every " + std::to_string(c.every));
        testkit::Harness h;
        h.content().add_scene("ride_1",
                              level_of({{"length", c.length}, {"traffic", {{"every", c.every}}}}));
        ASSERT_TRUE(h.load("ride_1"));
        std::set<int> xs;
        for (GameObject* m : h.world().find_all_with_tag("Respawn", false))
            xs.insert(int(std::lround(m->position().x)));
        ASSERT_FALSE(xs.empty());
        EXPECT_EQ(*xs.begin(), 0);
        int expected = 0;
        // The set gives the places in rising order. The next is expected from the x just seen, so
        // one gap is reported once and does not fail every marker after it.
        for (int x : xs) {
            EXPECT_EQ(x, expected) << "a gap or an extra marker";
            expected = x + c.every;
        }
        EXPECT_GE(*xs.rbegin(), c.length + 150) << "waves stop too early";
        auto* gm = h.find("GameManager")->get<zulan::Gamemanager>();
        EXPECT_FLOAT_EQ(gm->mount_target, float(c.length));
    }
}

TEST_F(RideLevelFile, HazardsReachEveryLaneAtTheLevelsPaceAndAlwaysLeaveAWayThrough) {
    struct Case {
        double every, from, length;
    };
    for (const Case c : {Case{240, 60, 700}, Case{150, 30, 1500}, Case{80, 100, 400}}) {
        SCOPED_TRACE("every " + std::to_string(c.every));
        testkit::Harness h;
        h.content().add_scene(
            "ride_1",
            level_of({{"length", c.length}, {"hazards", {{"every", c.every}, {"from", c.from}}}}));
        ASSERT_TRUE(h.load("ride_1"));
        std::vector<std::pair<float, std::string>> placed;  // x, lane layer
        for (auto& child : h.find("hazards")->children()) {
            EXPECT_EQ(child->tag, "obstacle");
            placed.push_back({child->position().x, child->get<SpriteRenderer>()->sorting_layer});
        }
        ASSERT_FALSE(placed.empty());
        std::sort(placed.begin(), placed.end());
        for (size_t i = 1; i < placed.size(); ++i) {
            // Neighbours in any lanes stand at least an eighth of the pace apart, less 0.1 for
            // rounding: a pace of 240 gives 30, so 29.9 still passes.
            EXPECT_GE(placed[i].first - placed[i - 1].first, c.every / 8 - 0.1)
                << "two lanes shut at once near x " << placed[i].first;
            EXPECT_NE(placed[i].second, placed[i - 1].second) << "the same lane twice running";
        }
        EXPECT_LT(placed.back().first, c.length) << "past the target";
        // Each lane: its first hazard soon after `from`, then one about every `every`.
        for (const char* lane : {"1", "2", "3", "4"}) {
            SCOPED_TRACE(std::string("lane ") + lane);
            // Starting just before `from` holds the first hazard to the same limit as later ones.
            // For 240 and 60 this is 45, so the first may come no later than 45 + 481 = 526.
            float last = float(c.from - c.every / 16);
            int count = 0;
            for (auto& [x, l] : placed) {
                if (l != lane) continue;
                EXPECT_LE(x - last, c.every * 2 + 1) << "a stretch where the lane is safe";
                last = x;
                ++count;
            }
            // The quotient is cut to a whole number and one is forgiven: (1500 - 30) / 150 = 9.8
            // asks for at least 8 hazards in the lane.
            EXPECT_GE(count, int((c.length - c.from) / c.every) - 1);
            // The gap check in the loop ends at the last hazard, so the stretch from there to the
            // target needs its own limit.
            EXPECT_LE(c.length - last, c.every * 2 + 20) << "safe to the end";
        }
    }
}

TEST_F(RideLevelFile, LevelValuesReachTheSpawnerTheManagerAndTheScene) {
    testkit::Harness h;
    h.content().add_scene(
        "ride_1", level_of({{"theme", "night_city"},
                            {"boss", true},
                            {"odds", {{"obstacle", 5}, {"coin", nullptr}}},
                            {"police", {{"parked", 7}, {"moving", nullptr}}},
                            {"traffic", {{"cars", {"car_2"}}}},
                            {"pedestrians", {"ped_man"}},
                            {"turbos", {{{"at", 120}, {"lane", 3}}, {{"at", 200}, {"lane", 0}}}},
                            {"rival",
                             {{"template", "car_1"},
                              {"name", "rival"},
                              {"tag", "Enemy"},
                              {"position", {10, -1.5}}}},
                            {"add_children", {{"Canvas", {{{"name", "traficlight"}}}}}},
                            {"overrides", {{"Canvas/Panel_bar/bg_P", {{"active", false}}}}}}));
    ASSERT_TRUE(h.load("ride_1"));
    auto* sp = h.world().find_first<zulan::spawnObjects>(true);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->spawn_obstacle, 5);
    // The two nulls land differently: for coins it becomes a very large number in the same field,
    // for moving police it clears a flag.
    EXPECT_GE(sp->spawn_coin_num, 10000) << "null leaves coins out";
    EXPECT_TRUE(sp->isSpawnPolice);
    EXPECT_EQ(sp->spawn_police, 7);
    EXPECT_FALSE(sp->isSpawnPolicemoving);
    ASSERT_EQ(sp->Cars.size(), 1u);
    EXPECT_EQ(sp->Cars[0].name, "car_2");
    ASSERT_EQ(sp->peple.size(), 1u);
    EXPECT_TRUE(h.find("GameManager")->get<zulan::Gamemanager>()->Fait_boss);
    GameObject* rival = h.world().find_with_tag("Enemy");
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(rival->name, "rival");
    EXPECT_NE(h.find("traficlight"), nullptr);
    // h.find has to return inactive objects too, as the override has switched this one off.
    EXPECT_FALSE(h.find("bg_P")->active_self());
    EXPECT_EQ(h.find("sun"), nullptr) << "the night has no sun";
    // Turbos: lane 3 is the farthest (sorting layer "1"), lane 0 the nearest ("4").
    auto layer_of = [&](const char* name) {
        // A missing turbo gives "?", which fails the comparison instead of dereferencing null.
        GameObject* t = h.find(name);
        return t ? t->get<SpriteRenderer>()->sorting_layer : std::string("?");
    };
    // Turbos are named by their place in the list, and the layer is 4 minus the lane: turbo_0 in
    // lane 3 gets "1", turbo_1 in lane 0 gets "4".
    EXPECT_EQ(layer_of("turbo_0"), "1");
    EXPECT_EQ(layer_of("turbo_1"), "4");
    EXPECT_NEAR(h.find("turbo_1")->position().y, -3.5f + 0.35f, 1e-4);
}

}  // namespace

namespace {

struct Formations : RideLevelFile {};

// Pieces are checked by index, so they must come out in the order the level lists the formations:
// obstacles 0 to 3 are the road works, 4 to 7 the slalom.
TEST_F(Formations, EachKindBecomesItsPiecesInItsLanes) {
    testkit::Harness h;
    h.content().add_scene(
        "ride_1", level_of({{"length", 600},
                            {"formations",
                             {{{"kind", "roadworks"}, {"at", 100}, {"lane", 3}, {"length", 12}},
                              {{"kind", "slalom"}, {"at", 200}, {"lanes", {0, 2}}, {"count", 4}},
                              {{"kind", "gap"}, {"at", 300}, {"free", 1}},
                              {{"kind", "convoy"},
                               {"at", 400},
                               {"lane", 0},
                               {"count", 3},
                               {"spacing", 8},
                               {"car", "bus"}}}}}));
    ASSERT_TRUE(h.load("ride_1"));
    std::vector<std::tuple<std::string, float, std::string>> obstacles;  // template, x, layer
    std::vector<zulan::formation_cars*> groups;
    for (auto& child : h.find("hazards")->children()) {
        if (auto* f = child->get<zulan::formation_cars>()) {
            groups.push_back(f);
            continue;
        }
        obstacles.push_back({child->template_name, child->position().x,
                             child->get<SpriteRenderer>()->sorting_layer});
    }
    // Road works: a cone ahead, then three fence sections end to end, all in the far lane.
    ASSERT_GE(obstacles.size(), 8u);
    EXPECT_EQ(std::get<0>(obstacles[0]), "obstacle_cone");
    for (int k = 0; k < 4; ++k) EXPECT_EQ(std::get<2>(obstacles[size_t(k)]), "1");
    EXPECT_EQ(std::get<0>(obstacles[3]), "obstacle_roadworks");
    // A length of 12 takes three sections set 5 apart.
    EXPECT_FLOAT_EQ(std::get<1>(obstacles[3]) - std::get<1>(obstacles[2]), 5);
    // The slalom: cones by turns in the nearest lane and the lane two up, 10 apart.
    std::vector<std::string> slalom;
    for (size_t k = 4; k < 8; ++k) slalom.push_back(std::get<2>(obstacles[k]));
    EXPECT_EQ(slalom, (std::vector<std::string>{"4", "2", "4", "2"}));
    EXPECT_FLOAT_EQ(std::get<1>(obstacles[5]) - std::get<1>(obstacles[4]), 10);
    // The gap: a car level in each traffic lane but the free one; the convoy: three buses.
    ASSERT_EQ(groups.size(), 2u);
    // formation_cars counts lanes the other way from the level file, as 3 minus the lane. With
    // lane 1 free the gap closes lanes 0 and 2, which read 3 and 1 here; lane 3 gets no car.
    EXPECT_EQ(groups[0]->lanes, (std::vector<int>{3, 1}));
    EXPECT_EQ(groups[0]->offsets, (std::vector<float>{0, 0}));
    EXPECT_EQ(groups[1]->lanes, (std::vector<int>{3, 3, 3}));
    // Offsets grow by the spacing: car k is at k * 8, the first at 0.
    EXPECT_EQ(groups[1]->offsets, (std::vector<float>{0, 8, 16}));
    EXPECT_EQ(groups[1]->cars[2].name, "bus");
    EXPECT_FLOAT_EQ(groups[1]->object().position().x, 400);
}

TEST_F(Formations, ABrokenFormationIsNamedByItsPlaceInTheList) {
    struct Case {
        json formation;
        const char* path;
        const char* says;
    };
    // Which fields are known depends on the kind: "lane" is right for road works and unknown for a
    // gap. The length is set to 600 below, so an `at` of 900 is out of range and 100 is not.
    const std::vector<Case> cases = {
        {{{"kind", "wall"}, {"at", 100}}, "/formations/0/kind", "\"roadworks\""},
        {{{"kind", "roadworks"}, {"lane", 1}}, "/formations/0/at", "missing"},
        {{{"kind", "roadworks"}, {"at", 900}, {"lane", 1}}, "/formations/0/at", "at most"},
        {{{"kind", "roadworks"}, {"at", 100}, {"lane", 4}}, "/formations/0/lane", "lane from 0"},
        {{{"kind", "convoy"}, {"at", 100}, {"lane", 3}}, "/formations/0/lane", "keeps off lane 3"},
        {{{"kind", "convoy"}, {"at", 100}, {"lane", 1}, {"car", "car_9"}},
         "/formations/0/car",
         "no template \"car_9\""},
        {{{"kind", "convoy"}, {"at", 100}, {"lane", 1}, {"count", 1}},
         "/formations/0/count",
         "whole number from 2"},
        {{{"kind", "slalom"}, {"at", 100}, {"lanes", {1}}}, "/formations/0/lanes", "[a, b]"},
        {{{"kind", "slalom"}, {"at", 100}, {"lanes", {1, 7}}}, "/formations/0/lanes/1", "lane"},
        {{{"kind", "gap"}, {"at", 100}, {"free", 1}, {"lane", 2}},
         "/formations/0/lane",
         "unknown field"},
        {{{"kind", "gap"}, {"at", 100}}, "/formations/0/free", "missing"},
    };
    testkit::Harness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formation.dump());
        // The inner braces make a list of one formation, so each expected path starts with
        // /formations/0.
        auto errors = expand(h, level_of({{"length", 600}, {"formations", {c.formation}}}));
        std::string want = std::string("content/scenes/ride_1.json: ") + c.path + ": ";
        bool found = std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.find(want) != std::string::npos && e.find(c.says) != std::string::npos;
        });
        EXPECT_TRUE(found) << "wanted \"" << want << "..." << c.says
                           << "\", got: " << (errors.empty() ? "no error" : errors[0]);
    }
}

}  // namespace

namespace {

TEST_F(Formations, PlacedHazardsKeepOffTheRoadAFormationTakes) {
    testkit::Harness h;
    h.content().add_scene(
        "ride_1", level_of({{"length", 800},
                            {"hazards", {{"every", 40}, {"from", 20}}},
                            {"formations",
                             {{{"kind", "roadworks"}, {"at", 200}, {"lane", 1}, {"length", 20}},
                              {{"kind", "convoy"}, {"at", 500}, {"lane", 1}}}}}));
    ASSERT_TRUE(h.load("ride_1"));
    int hazards = 0;
    for (auto& child : h.find("hazards")->children()) {
        // rfind at position 0 tests for a prefix. It passes over the formations' own pieces, which
        // are children of the same object.
        if (child->name.rfind("hazard_", 0) != 0) continue;
        ++hazards;
        float x = child->position().x;
        // The road works run from 200 to 220; the tested stretch adds 20 before and 28 after, and
        // applies to hazards in every lane.
        EXPECT_FALSE(x >= 180 && x <= 248) << "a hazard in the road works at " << x;
        EXPECT_FALSE(x >= 480 && x <= 640) << "a hazard where the convoy is met at " << x;
    }
    // Without any hazards the loop above would check nothing and pass. One per 40 in each of four
    // lanes would put about 78 on this road, so 20 leaves ample room for the cleared stretches.
    EXPECT_GT(hazards, 20) << "the rest of the road keeps its hazards";
}

}  // namespace
