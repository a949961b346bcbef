// The whole-story run: it reads, watches and rides through the chain as far as its scenes are
// made, stops where one is missing or never ends, and completes only through the end scene.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/StoryRun.hpp"
#include "game/game_types.hpp"
#include "tests/game/story/story_fixture.hpp"

using namespace zl;
using zulan::StoryRun;
using zulan::test::json;
using zulan::test::loading_panel;
using zulan::test::ui_object;

namespace {

json rect(float x, float y, float w, float h) {
    return {{"type", "RectTransform"}, {"anchor_min", {0.5, 0.5}},    {"anchor_max", {0.5, 0.5}},
            {"pivot", {0.5, 0.5}},     {"anchored_position", {x, y}}, {"size_delta", {w, h}}};
}

// A two-line dialogue whose next button sits at the bottom left; `button` false leaves it out.
json small_dialogue(bool button) {
    json canvas_children = {
        ui_object("bubble", true, {rect(0, 200, 800, 200), {{"type", "Image"}, {"sprite", "a"}}}),
        loading_panel()};
    if (button)
        canvas_children.push_back(ui_object("btn_next", true,
                                            {rect(-700, -400, 200, 100),
                                             {{"type", "Image"}},
                                             {{"type", "Button"},
                                              {"on_click",
                                               {{{"target", "dialogue"},
                                                 {"component", "dialogs_manager"},
                                                 {"handler", "next_dialogs"}}}}}}));
    // A panel over the bubble that takes no touches: a tap still reaches the button under it.
    json manager = {{"type", "dialogs_manager"},
                    {"dialogs", {"a", "b"}},
                    {"img", "Canvas/bubble"},
                    {"Panel_loading", "Canvas/Panel_loading"}};
    return {{"format", 1},
            {"objects",
             {ui_object("dialogue", true, {manager}),
              ui_object("Canvas", true, {{{"type", "Canvas"}}}, canvas_children)}}};
}

json end_scene() {
    return {{"format", 1},
            {"objects",
             {ui_object("Canvas", true, {{{"type", "Canvas"}}}, {loading_panel()}),
              ui_object("end", true,
                        {{{"type", "end_level"}, {"Panel_loading", "Canvas/Panel_loading"}}})}}};
}

struct StoryRunSmall : zulan::test::StoryScenes {};

TEST_F(StoryRunSmall, ReadsADialogueWithTapsAndCompletesThroughTheEndScene) {
    open(2, {{2, small_dialogue(true)}, {3, end_scene()}}, 4);
    StoryRun run = StoryRun::play(h.world());
    EXPECT_TRUE(run.complete) << run.line();
    EXPECT_EQ(run.line(), "story: complete");
    ASSERT_EQ(run.scenes.size(), 2u);
    EXPECT_EQ(run.scenes[0].index, 2);
    EXPECT_EQ(run.scenes[0].result, "read");
    EXPECT_EQ(run.scenes[1].result, "end");
    EXPECT_NEAR(run.scenes[1].time_sec, 3, 0.2);
    EXPECT_EQ(run.scenes[0].line().rfind("scene: 2 result: read time: ", 0), 0u);
}

TEST_F(StoryRunSmall, StopsWhereTheChainLeadsToTheMenuOrAScreenNeverMovesOn) {
    {
        // The dialogue's next scene is missing: the load falls back to the menu.
        zulan::test::StoryWorld s;
        s.open(2, {{2, small_dialogue(true)}}, 3);
        StoryRun run = StoryRun::play(s.h.world());
        EXPECT_FALSE(run.complete);
        EXPECT_EQ(run.line(), "story: stopped at 3");
    }
    {
        // No button to tap: the dialogue never ends.
        zulan::test::StoryWorld s;
        s.open(2, {{2, small_dialogue(false)}, {3, end_scene()}}, 4);
        StoryRun::Limits l;
        l.max_scene_sec = 20;
        StoryRun run = StoryRun::play(s.h.world(), l);
        EXPECT_EQ(run.line(), "story: stopped at 2");
    }
}

// Asked to quit part way (SIGTERM on a headless run quits the world), the run stops at once
// where it is, in a ride as in a dialogue.
TEST(StoryRunGame, AQuitStopsTheRunWhereItIs) {
    for (const char* start : {"ride_1", "dialogue_1"}) {
        SCOPED_TRACE(start);
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, 1);
        zulan::register_game_types(zl::Registry::global());
        ASSERT_TRUE(h.load(start));
        const int index = h.world().scenes().active_index();
        h.world().quit();
        StoryRun run = StoryRun::play(h.world());
        EXPECT_EQ(run.stopped_at, index) << run.line();
        EXPECT_FALSE(run.complete);
        EXPECT_LE(run.frames, 1);
    }
}

// The chain played on a fresh profile from `start`, checked scene by scene as far as its scenes
// are made: each scene in build order, rides won, and the stop at the first unmade scene.
void check_chain_from(const std::string& start, uint64_t seed) {
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
    zulan::register_game_types(zl::Registry::global());
    ASSERT_TRUE(h.load(start));
    const int first = h.world().scenes().active_index();
    StoryRun run = StoryRun::play(h.world());

    const int from = first == 32 ? 2 : first;  // the opening story leads to build index 2
    int first_missing = -1;
    for (int i = from; i <= 31 && first_missing < 0; ++i) {
        const SceneInfo* s = h.content().scene_by_index(i);
        if (!s || !s->exists) first_missing = i;
    }
    ASSERT_FALSE(run.scenes.empty());
    EXPECT_EQ(run.scenes[0].index, first);
    int expect = from;
    for (size_t k = first == 32 ? 1 : 0; k < run.scenes.size(); ++k) {
        const StoryRun::Scene& s = run.scenes[k];
        EXPECT_EQ(s.index, expect) << s.line();
        if (s.result == "victory" || s.result == "read" || s.result == "watched") ++expect;
    }
    // A gift is paid on the first win of the level whose file holds it, and only then.
    std::map<int, std::string> gifts;
    for (const SceneInfo& s : h.content().build_list()) {
        std::ifstream in(s.file);
        auto j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        if (j.is_object() && j.contains("gift") && j["gift"].is_string())
            gifts[s.index] = j["gift"].get<std::string>();
    }
    EXPECT_EQ(gifts.size(), 3u);
    for (auto& [index, key] : gifts) {
        bool won = false;
        for (const auto& s : run.scenes) won = won || (s.index == index && s.result == "victory");
        EXPECT_EQ(h.store().has(key), won) << key;
    }
    if (first_missing < 0) {
        EXPECT_TRUE(run.complete) << run.line();
        EXPECT_EQ(h.store().get_int("level"), 27);
    } else {
        EXPECT_EQ(run.stopped_at, first_missing) << run.line();
    }
}

// The real story from its first panel; once every scene is made, the whole story on each seed
// ends back at the menu with the last ride's map entry reached and every gift paid.
struct StoryRunGame : ::testing::TestWithParam<int> {};

TEST_P(StoryRunGame, PlaysTheChainInOrderAsFarAsItsScenesAreMade) {
    check_chain_from("story", uint64_t(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoryRunGame, ::testing::Values(1, 2, 3));

// Later stretches of the chain, each from a dialogue: reading into a ride, a won ride's panels
// (the gift at 18) into a cinematic, and on. One test each: every stretch plays to the end of the
// story, minutes apiece in a sanitizer build.
struct StoryRunLater : ::testing::TestWithParam<const char*> {};

TEST_P(StoryRunLater, PlaysOnFromItsDialogueToTheEnd) {
    check_chain_from(GetParam(), 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, StoryRunLater,
                         ::testing::Values("dialogue_4", "dialogue_5", "cinematic_1", "dialogue_7"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param);
                         });

}  // namespace
