// The score hub: level buttons open up to "score_level", the bike chooser offers owned bikes
// only, and the tabs.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/testing/harness.hpp"
#include "engine/testing/layout_check.hpp"
#include "engine/text/digits.hpp"
#include "engine/text/text_renderer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/score/border_manager.hpp"
#include "game/score/gamemanager2.hpp"
#include "game/score/phisicmotor_manager.hpp"
#include "tests/support/pinned_fonts.hpp"

using namespace zl;

namespace {

// Opens the score hub with a prepared store and checks which levels, bikes and tabs it offers.
// Saved progress has to be in the store before open() is called, since the checks read what the
// hub made of it while loading. The helpers find buttons, cards and numbers by name on each call,
// so they also work after the hub has been loaded again within one test.
struct Hub : ::testing::Test {
    testkit::Harness h;
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        log::set_quiet(true);
    }
    void TearDown() override { log::set_quiet(false); }
    void open() {
        ASSERT_TRUE(h.load("menu_scores"));
        // Two frames let the hub's objects start up and fill in their locks, numbers and colours
        // before a test reads them.
        h.step(2);
    }
    Button& level(int n) { return *h.find("level_" + std::to_string(n))->get<Button>(); }
    std::string number(int n) {
        return h.find("level_" + std::to_string(n))->get_in_children<Text>()->text;
    }
    bool locked(int n) { return !level(n).interactable; }
    zulan::phisicmotor_manager& chooser() {
        return *h.world().find_first<zulan::phisicmotor_manager>();
    }
    Color card(int i) { return h.find("card_" + std::to_string(i))->get<Image>()->color; }
};

TEST_F(Hub, FirstVisitOpensOnlyTheFirstLevel) {
    open();
    EXPECT_EQ(h.store().get_int("score_level"), 1);
    EXPECT_FALSE(locked(1));
    EXPECT_EQ(number(1), "۱");
    for (int n = 2; n <= 20; ++n) {
        // A locked level shows itself in three ways at once: the button is not interactable, its
        // number is blank and it wears the lock sprite.
        EXPECT_TRUE(locked(n)) << n;
        EXPECT_EQ(number(n), "") << n;
        EXPECT_EQ(h.find("level_" + std::to_string(n))->get<Image>()->sprite, "score_level_lock");
    }
}

TEST_F(Hub, LevelsOpenUpToScoreLevelAndLockedOnesDoNothing) {
    struct Case {
        int score_level;
        int last_open;
    };
    // 21 is the value after all twenty levels are won. There is no button 21, so the last open one
    // stays 20.
    for (Case c : {Case{5, 5}, Case{21, 20}}) {
        SCOPED_TRACE(c.score_level);
        h.store().set_int("score_level", c.score_level);
        open();
        for (int n = 1; n <= 20; ++n) EXPECT_EQ(locked(n), n > c.last_open) << n;
    }
    h.store().set_int("score_level", 3);
    open();
    EXPECT_EQ(number(3), "۳");
    // With score_level at 3, level 4 is the first locked one, so this tests the limit from just
    // above and the next click from just below.
    h.click_button("level_4");
    h.step(5);
    EXPECT_EQ(h.world().scenes().active_name(), "menu_scores") << "locked: no load";
    h.click_button("level_3");
    EXPECT_TRUE(h.step_until([&] { return h.world().scenes().active_name() == "score_3"; }, 120) ||
                h.world().scenes().active_name() == "menu")
        << "an open level loads its scene (a level not built yet falls back to the menu)";
}

// An open button shows the level's saved best time and its stars (lit up to the best earned);
// an open level never finished shows three dim stars and no time; a locked one neither.
TEST_F(Hub, OpenLevelButtonsShowTheirBestTimeAndStars) {
    h.store().set_int("score_level", 3);
    h.store().set_float(zulan::gamemanager2::best_key(1), 38.04f);
    h.store().set_int(zulan::gamemanager2::stars_key(1), 3);
    h.store().set_float(zulan::gamemanager2::best_key(2), 41.26f);
    h.store().set_int(zulan::gamemanager2::stars_key(2), 2);
    h.store().set_float(zulan::gamemanager2::best_key(4), 30.0f);  // locked again: not shown
    open();
    auto child = [&](int n, const std::string& name) {
        return h.find("level_" + std::to_string(n))->find_child(name);
    };
    auto lit = [&](int n) {
        int k = 0;
        for (int i = 0; i < 3; ++i) {
            GameObject* star = child(n, "star_" + std::to_string(i));
            EXPECT_TRUE(star->active_in_hierarchy()) << n << " star " << i;
            if (star->get<Image>()->color.a > 0.9f) ++k;
        }
        return k;
    };
    struct Case {
        int level;
        const char* best;  // nullptr: no time shown
        int stars;
    } cases[] = {{1, "۳۸٫۰", 3}, {2, "۴۱٫۳", 2}, {3, nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GameObject* best = child(c.level, "best");
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best->active_in_hierarchy(), c.best != nullptr);
        if (c.best) {
            EXPECT_EQ(best->get<Text>()->text, c.best);
        }
        EXPECT_EQ(lit(c.level), c.stars);
        EXPECT_EQ(number(c.level), fa_number(c.level)) << "the number stays the button's label";
    }
    EXPECT_FALSE(child(4, "best")->active_in_hierarchy());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(child(4, "star_" + std::to_string(i))->active_in_hierarchy());
}

// The records on the buttons keep to the layout rule at every screen shape: the number, the
// stars and the time clear of each other and on their button.
TEST_F(Hub, LevelRecordsKeepToTheLayoutRule) {
    text::TextRenderer tr{text::TextRenderer::Limits{}, test::pinned_font_dirs()};
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{2400, 1080}, Vec2{1024, 768}}) {
        SCOPED_TRACE(fmt::format("{}x{}", screen.x, screen.y));
        h.world().input().screen_size = screen;
        h.store().set_int("score_level", 20);
        for (int n = 1; n <= 20; ++n) {
            h.store().set_float(zulan::gamemanager2::best_key(n), 100 + n + 0.44f);
            h.store().set_int(zulan::gamemanager2::stars_key(n), 1 + n % 3);
        }
        open();
        h.step(60);
        for (const auto& p : testkit::layout_problems(h.world(), tr)) ADD_FAILURE() << p.describe();
    }
}

TEST_F(Hub, ChooserListsOwnedBikesAndStoresTheChoice) {
    h.store().set_int("motor", 6);  // the donkey picked in the garage
    // A stored 0 is enough to own the bike: the later click on card 1 is accepted.
    h.store().set_int("yamaha", 0);
    open();
    EXPECT_EQ(h.store().get_int("motor"), 0) << "above 5 goes back to the first bike";
    // The test itself stores only "motor" and "yamaha", so these two keys have to be there without
    // its help once the hub is open.
    EXPECT_TRUE(h.store().has("gazi"));
    EXPECT_TRUE(h.store().has("A"));
    EXPECT_EQ(card(0), (Color{0, 1, 0, 1}));
    // Owned: the lock is hidden and a click selects it; not owned: nothing changes.
    chooser().Btn_selectmototr(1);
    EXPECT_EQ(h.store().get_int("motor"), 1);
    EXPECT_EQ(card(1), (Color{0, 1, 0, 1}));
    EXPECT_EQ(card(0), (Color{1, 1, 1, 1}));
    // A refused choice must leave both the stored bike and the card colours as they were, with
    // green still on card 1.
    chooser().Btn_selectmototr(2);
    EXPECT_EQ(h.store().get_int("motor"), 1) << "kavasoki is not owned";
    EXPECT_EQ(card(1), (Color{0, 1, 0, 1}));
    EXPECT_EQ(card(2), (Color{1, 1, 1, 1}));
}

TEST_F(Hub, TabsShowOnePageAndTheHintOnlyOnTheBikeTab) {
    open();
    auto* tabs = h.world().find_first<zulan::border_manager>();
    ASSERT_NE(tabs, nullptr);
    const char* pages[] = {"page_levels", "page_bikes", "page_board"};
    EXPECT_TRUE(h.find(pages[0])->active_self());
    EXPECT_FALSE(h.find(pages[1])->active_self());
    // Page 0 is open at the start, so the order 1, 2, 0 makes each call a real change and also
    // covers the way back to the first page.
    for (int i : {1, 2, 0}) {
        tabs->btn_Select(i);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(h.find(pages[p])->active_self(), p == i);
        EXPECT_EQ(h.find("startLoding")->active_self(), i == 1);
    }
    tabs->Open_register();
    tabs->Rigester_user();
    EXPECT_EQ(h.store().get_int("User"), 1);
    EXPECT_FALSE(h.find("panel_display")->active_self());
}

// The name panel a fresh profile meets on the ranks tab stays with that tab: another tab never
// shows it over its page. It closes by its own button, and the back key closes it before it
// leaves the hub.
TEST_F(Hub, TheNamePanelStaysWithTheRanksTabAndCloses) {
    open();
    auto shown = [&] { return h.find("panel_display")->active_in_hierarchy(); };
    ASSERT_TRUE(h.click_button("Canvas/tab_2"));
    h.step(60);
    ASSERT_TRUE(shown()) << "a fresh profile is asked for a name";
    ASSERT_TRUE(h.click_button("Canvas/tab_0"));
    h.step(60);
    EXPECT_FALSE(shown()) << "not over the level grid";
    ASSERT_TRUE(h.click_button("Canvas/tab_2"));
    ASSERT_TRUE(h.click_button("Canvas/page_board/board/btn_register"));
    h.step(10);
    ASSERT_TRUE(shown());
    ASSERT_TRUE(h.click_button("Canvas/panel_display/btn_close"));
    h.step(2);
    EXPECT_FALSE(shown());
    ASSERT_TRUE(h.click_button("Canvas/page_board/board/btn_register"));
    h.step(10);
    h.back_key();
    h.step(2);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(h.find("Panel_loading")->active_in_hierarchy()) << "one press, one thing";
    h.back_key();
    ASSERT_TRUE(h.step_until([&] { return h.world().scenes().active_name() == "menu"; }, 240));
}

}  // namespace

namespace {

// Persian reads right to left: in each row of the hub the first item stands rightmost.
TEST_F(Hub, RowsReadRightToLeft) {
    open();
    // A larger x lies further right, so the first item of a row must have the larger value.
    auto x = [&](const std::string& name) {
        return h.find(name)->get<RectTransform>()->canvas_rect().x;
    };
    struct Row {
        const char* first;
        const char* next;
    };
    // The pairs are neighbours within a single row; a pair that spans two rows would compare the
    // wrong way round.
    for (Row r : {Row{"tab_0", "tab_1"}, Row{"tab_1", "tab_2"}, Row{"level_1", "level_2"},
                  Row{"level_4", "level_5"}, Row{"level_16", "level_17"}, Row{"card_0", "card_1"},
                  Row{"card_4", "card_5"}}) {
        SCOPED_TRACE(std::string(r.first) + " before " + r.next);
        EXPECT_GT(x(r.first), x(r.next));
    }
}

}  // namespace
