// The opening story: panels paged by the next button, the story marked as seen, and the first
// ride loaded through the loading panel after the last panel.
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/widgets.hpp"
#include "game/story/story.hpp"
#include "tests/game/story/story_fixture.hpp"

using namespace zl;
using zulan::test::json;
using zulan::test::loading_panel;
using zulan::test::ui_object;

namespace {

json story_scene(int start_index, int panel_count = 3) {
    json panels = json::array(), refs = json::array();
    for (int i = 0; i < panel_count; ++i) {
        // Every panel starts shown: the story itself decides which one the reader sees.
        panels.push_back(ui_object("panel_" + std::to_string(i)));
        refs.push_back("panel_" + std::to_string(i));
    }
    json objects = panels;
    objects.push_back(loading_panel());
    objects.push_back(ui_object("story_manager", true,
                                {{{"type", "story"},
                                  {"panels", refs},
                                  {"Panel_loading", "Panel_loading"},
                                  {"index", start_index}}}));
    return {{"format", 1}, {"objects", objects}};
}

struct StoryPanels : zulan::test::StoryScenes {
    zulan::story* st() {
        GameObject* o = h.find("story_manager");
        return o ? o->get<zulan::story>() : nullptr;
    }
    // Which of the three panels are shown, as "010".
    std::string shown_panels() {
        std::string s;
        for (const char* n : {"panel_0", "panel_1", "panel_2"}) s += shown(n) ? '1' : '0';
        return s;
    }
};

TEST_F(StoryPanels, OpensOnTheFirstPanelPagesThroughAndLoadsTheFirstRide) {
    open(5, {{5, story_scene(0)}});
    EXPECT_TRUE(h.store().has("story"));
    EXPECT_EQ(h.store().get_int("story"), 0);
    EXPECT_EQ(shown_panels(), "100");
    st()->nextPanel();
    h.step();
    EXPECT_EQ(shown_panels(), "010");
    st()->nextPanel();
    h.step();
    EXPECT_EQ(shown_panels(), "001");
    EXPECT_FALSE(shown("Panel_loading"));
    st()->nextPanel();
    h.step();
    EXPECT_TRUE(shown("Panel_loading")) << "the first ride loads behind the loading panel";
    EXPECT_EQ(run_until_scene_changes(3), 2);
}

TEST_F(StoryPanels, StartsFromTheSceneIndexAndEveryPressPastTheEndLoadsAgain) {
    open(5, {{5, story_scene(2)}});
    EXPECT_EQ(shown_panels(), "001");
    // Two presses before the load switches the scene: each starts the load, the last one wins,
    // and the scene still ends up on the first ride.
    st()->nextPanel();
    st()->nextPanel();
    EXPECT_EQ(st()->index, 5);
    EXPECT_EQ(run_until_scene_changes(3), 2);
}

TEST_F(StoryPanels, NoPanelsStillMarksTheStoryAndTheButtonLeaves) {
    open(5, {{5, story_scene(0, 0)}});
    EXPECT_TRUE(h.store().has("story"));
    st()->nextPanel();
    EXPECT_EQ(run_until_scene_changes(3), 2);
}

// The real opening story: the next button walks every panel, each with its caption, then the
// first ride of the story opens.
TEST(StoryScene, TheNextButtonWalksThePanelsIntoTheFirstRide) {
    zl::testkit::Harness h;
    zulan::register_game_types(zl::Registry::global());
    ASSERT_TRUE(h.load("story"));
    h.step();
    EXPECT_TRUE(h.store().has("story"));
    auto* st = h.find("story_manager")->get<zulan::story>();
    ASSERT_NE(st, nullptr);
    ASSERT_GE(st->panels.size(), 3u);
    for (size_t i = 0; i < st->panels.size(); ++i) {
        for (size_t k = 0; k < st->panels.size(); ++k)
            EXPECT_EQ(st->panels[k]->active_self(), k == i) << "panel " << k << " at page " << i;
        GameObject* caption =
            h.find_path("Canvas/panel_" + std::to_string(i) + "/caption_card/caption");
        ASSERT_NE(caption, nullptr);
        EXPECT_FALSE(caption->get<Text>()->text.empty());
        ASSERT_TRUE(h.click_button("Canvas/btn_next"));
    }
    EXPECT_TRUE(h.step_until([&] { return h.world().scenes().active_index() == 2; }, 300));
}

}  // namespace
