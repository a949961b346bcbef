// The story's rules as the ride level files hold them: the expander puts a level's gift, rating
// panel, extra panel and race hold on its level manager and race start; the check across the
// build list finds a gift no level pays, a gift paid twice, and a rule in a level file left out
// of the list; the saved story "level" follows its scene when the list changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/content.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/level/story_level.hpp"
#include "game/level/story_rules.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/story/lvl_9.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A copy of the game's content in a folder of its own, to take apart.
struct ContentCopy {
    fs::path root;
    ContentCopy() {
        root = fs::temp_directory_path() /
               ("zulan_story_rules_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::copy(ZULAN_CONTENT_DIR, root, fs::copy_options::recursive);
    }
    ~ContentCopy() { fs::remove_all(root); }
    json read(const std::string& rel) {
        std::ifstream in(root / rel);
        return json::parse(in);
    }
    void write(const std::string& rel, const json& j) { std::ofstream(root / rel) << j.dump(1); }
    // The build list without the scene.
    void unlist(const std::string& scene) {
        json bl = read("build_list.json");
        auto& s = bl["scenes"];
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == scene) s.erase(s.begin() + long(i));
        write("build_list.json", bl);
    }
    std::vector<std::string> errors() {
        zl::ContentLibrary c;
        std::vector<std::string> ignored;
        c.load(root, ignored);
        return zulan::story_rules::check(c);
    }
};

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (auto& e : v) out += e + "\n";
    return out;
}

TEST(StoryRules, TheGameContentHoldsEveryRuleOnceAndTheLevelsCarryThem) {
    ContentCopy c;
    EXPECT_TRUE(c.errors().empty()) << joined(c.errors());
}

TEST(StoryRules, TheCheckNamesAGiftWhoseLevelIsGoneOrPaidTwiceAndARuleOutsideTheList) {
    struct Case {
        const char* name;
        void (*change)(ContentCopy&);
        std::vector<std::string> says;  // each in some error
    };
    const std::vector<Case> cases = {
        {"the level of gift1 left out of the list",
         [](ContentCopy& c) { c.unlist("ride_9"); },
         {"build_list.json: gift \"gift1\" is paid by no ride level of the list",
          "ride_9.json: /gift: a story rule of a level that is not in the build list"}},
        {"a second level pays gift2",
         [](ContentCopy& c) {
             json l = c.read("scenes/ride_1.json");
             l["gift"] = "gift2";
             c.write("scenes/ride_1.json", l);
         },
         {"ride_12.json: /gift: \"gift2\" is paid already by", "scenes/ride_1.json"}},
        {"the feri race left out: its hold and extra panel with it",
         [](ContentCopy& c) { c.unlist("ride_13"); },
         {"ride_13.json: /hold: a story rule", "ride_13.json: /extra: a story rule"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ContentCopy c;
        k.change(c);
        const std::string all = joined(c.errors());
        for (const std::string& s : k.says) EXPECT_NE(all.find(s), std::string::npos) << all;
    }
}

TEST(StoryRules, ALevelFileSaysWhatItsVictoryOffersAndWhetherItsRaceHolds) {
    zulan::register_game_types(zl::Registry::global());
    struct Case {
        const char* scene;
        const char* gift;
        bool rating, extra, hold;
    };
    // Straight from the expanded scenes: what the level manager and the race start were given.
    for (const Case& k :
         {Case{"ride_1", "", false, false, false}, Case{"ride_3", "gift", false, false, false},
          Case{"ride_4", "", true, false, false}, Case{"ride_11", "", false, true, false},
          Case{"ride_13", "", false, true, true}}) {
        SCOPED_TRACE(k.scene);
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, 1);
        ASSERT_TRUE(h.load(k.scene));
        auto* gm = h.world().find_first<zulan::Gamemanager>(true);
        ASSERT_NE(gm, nullptr);
        EXPECT_EQ(gm->gift, k.gift);
        EXPECT_EQ(gm->rating_panel, k.rating);
        EXPECT_EQ(gm->extra_panel, k.extra);
        if (auto* start = h.world().find_first<zulan::lvl_9>(true)) {
            EXPECT_EQ(start->hold, k.hold);
        }
    }
}

TEST(StoryRules, ALevelFileWithABadRuleIsAnErrorNamingTheField) {
    zulan::register_game_types(zl::Registry::global());
    ContentCopy c;
    json l = c.read("scenes/ride_2.json");
    l["gift"] = "gift9";
    l["rating"] = "yes";
    l["hold"] = true;  // no race start here
    c.write("scenes/ride_2.json", l);
    zl::testkit::Harness h(c.root, 1);  // the engine's types, for the stage's check
    std::vector<std::string> errors;
    const zl::SceneInfo* s = h.content().scene_by_name("ride_2");
    ASSERT_NE(s, nullptr);
    zl::log::set_quiet(true);
    h.content().read_scene(*s, errors);
    zl::log::set_quiet(false);
    const std::string all = joined(errors);
    for (const char* says : {"ride_2.json: /gift: expected a gift key (\"gift\", \"gift1\", "
                             "\"gift2\") or null",
                             "ride_2.json: /rating: expected true or false",
                             "ride_2.json: /hold: no race start to hold"})
        EXPECT_NE(all.find(says), std::string::npos) << all;
}

TEST(StoryRules, ScoreModeCountsItsLevelsInTheBuildList) {
    zl::ContentLibrary content;
    for (const char* s : {"menu", "score_1", "score_2", "menu_scores", "score_3"})
        content.add_planned_scene(s);
    EXPECT_EQ(zulan::story_rules::score_levels(content), 3);
}

// A build list by names, as planned scenes.
zl::ContentLibrary listed(std::initializer_list<const char*> names) {
    zl::ContentLibrary c;
    for (const char* n : names) c.add_planned_scene(n);
    return c;
}

TEST(StoryLevel, ASavedLevelKeepsMeaningItsSceneWhenTheListChanges) {
    zl::ProgressStore store({});
    zl::log::set_quiet(true);
    // Saved by an older build: story level 2, the scene at build index 4, "ride_b".
    store.set_int("level", 2);
    auto before = listed({"menu", "shop", "ride_a", "dialogue", "ride_b", "ride_c"});
    EXPECT_FALSE(zulan::story_level::keep_meaning(store, before));
    EXPECT_EQ(store.get_int("level"), 2);
    EXPECT_EQ(store.get_int("level_scene"), zulan::story_level::digest("ride_b"));

    // A level is put in before it: "level" follows ride_b, once.
    auto inserted = listed({"menu", "shop", "ride_a", "ride_new", "dialogue", "ride_b", "ride_c"});
    EXPECT_TRUE(zulan::story_level::keep_meaning(store, inserted));
    EXPECT_EQ(store.get_int("level"), 3);
    EXPECT_FALSE(zulan::story_level::keep_meaning(store, inserted));
    EXPECT_EQ(store.get_int("level"), 3);

    // Taken out again: back to 2.
    EXPECT_TRUE(zulan::story_level::keep_meaning(store, before));
    EXPECT_EQ(store.get_int("level"), 2);

    // The scene gone from the list: the number stays and names what stands there now.
    auto gone = listed({"menu", "shop", "ride_a", "dialogue", "ride_c"});
    EXPECT_FALSE(zulan::story_level::keep_meaning(store, gone));
    EXPECT_EQ(store.get_int("level"), 2);
    EXPECT_EQ(store.get_int("level_scene"), zulan::story_level::digest("ride_c"));

    // "level" written without its note (the cloud copy): taken as this list reads it.
    store.set_int("level", 1);
    EXPECT_FALSE(zulan::story_level::keep_meaning(store, inserted));
    EXPECT_EQ(store.get_int("level"), 1);
    EXPECT_EQ(store.get_int("level_scene"), zulan::story_level::digest("ride_new"));
    zl::log::set_quiet(false);
}

TEST(StoryLevel, EnteringAStorySceneRaisesTheLevelAndNotesItsScene) {
    zulan::register_game_types(zl::Registry::global());
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, 1);
    h.store().set_int("level", 1);
    ASSERT_TRUE(h.load("ride_3"));  // build index 5: story level 3
    h.step(2);
    EXPECT_EQ(h.store().get_int("level"), 3);
    EXPECT_EQ(h.store().get_int("level_scene"), zulan::story_level::digest("ride_3"));
    ASSERT_TRUE(h.load("ride_1"));  // an earlier scene leaves both as they are
    h.step(2);
    EXPECT_EQ(h.store().get_int("level"), 3);
    EXPECT_EQ(h.store().get_int("level_scene"), zulan::story_level::digest("ride_3"));
}

}  // namespace
