#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_types.hpp"
#include "game/shop/ScrollSnapRect.hpp"
#include "game/ui/sliderPanels.hpp"
#include "tests/ui/ui_fixture.hpp"

using namespace zl;
using zulan::ScrollSnapRect;
using zulan::sliderPanels;

namespace {

// A 400 x 200 view at the canvas centre (x 440..840, y 260..460) over one content child per
// page, with a next and a previous button below it and an optional row of page icons.
struct PageSnap : ui_test::UiFixture {
    GameObject* root = nullptr;
    GameObject* view = nullptr;
    GameObject* next = nullptr;
    GameObject* prev = nullptr;
    GameObject* icons = nullptr;
    RectTransform* content = nullptr;

    template <class T = sliderPanels>
    T& build(int pages, int icon_count = -1) {
        zulan::register_game_types(Registry::global());
        // A table of cases builds again in the same world.
        if (root) h.world().destroy_immediate(*root);
        GameObject& c = canvas();
        root = &c;
        view = &element(c, "list", {0, 0}, {400, 200});
        view->add<Image>();
        auto& sv = view->add<ScrollView>();
        GameObject& strip = element(*view, "content", {0, 0}, {0, 0});
        content = strip.get<RectTransform>();
        sv.content = strip.ref();
        for (int i = 0; i < pages; ++i) element(strip, "page" + std::to_string(i), {}, {400, 200});
        next = &button(c, "next", {300, -200}).object();
        prev = &button(c, "prev", {-300, -200}).object();
        T& s = view->add<T>();
        s.nextButton = next->ref();
        s.prevButton = prev->ref();
        if (icon_count >= 0) {
            icons = &element(c, "icons", {0, 200}, {400, 40});
            for (int i = 0; i < icon_count; ++i)
                element(*icons, "icon" + std::to_string(i), {float(i * 40), 0}, {20, 20})
                    .add<Image>();
            s.pageSelectionIcons = icons->ref();
            s.unselectedPage = "dot_off";
            s.selectedPage = "dot_on";
        }
        h.step();
        return s;
    }

    // Drags by `step_px` a frame for `frames` frames from the view's centre, then lifts.
    void drag(float step_px, int frames) {
        Vec2 p = px({640, 360});
        h.touch_begin(7, p);
        h.step();
        for (int i = 0; i < frames; ++i) {
            p.x += step_px;
            h.touch_move(7, p);
            h.step();
        }
        h.touch_end(7);
        h.step();
    }
    void settle() { h.step(120); }
    float x() const { return content->anchored_position.x; }
    // The content position at which page i fills the view (five pages of 400).
    static float page_x(int i, int pages = 5) { return float(-(i * 400 - pages * 400 / 2 + 200)); }
    std::string icon(int i) { return icons->child(size_t(i))->get<Image>()->sprite; }
};

TEST_F(PageSnap, LaysPagesEdgeToEdgeAndOpensOnTheStartingPage) {
    auto& s = build(5);
    EXPECT_EQ(s._currentPage, 0);
    EXPECT_FLOAT_EQ(x(), page_x(0));
    EXPECT_EQ(s._fastSwipeThresholdMaxLimit, 400);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(
            content->object().child(size_t(i))->get<RectTransform>()->anchored_position.x,
            float(i * 400 - 800));
}

TEST_F(PageSnap, AnEndedDragLandsOnTheExpectedPage) {
    struct Case {
        const char* what;
        float step_px;
        int frames;
        int page;
    };
    const Case cases[] = {
        {"quick flick left: one page on", -50, 3, 1},
        {"flick of exactly the distance limit is a slow drag: back to the first page", -25, 4, 0},
        {"a flick a little past the limit", -26, 4, 1},
        {"slow drag of 150: snaps back", -5, 30, 0},
        {"slow drag of 250: nearest is the next page", -5, 50, 1},
        {"quick but as long as a page: nearest page, not a flick on", -100, 5, 1},
        {"quick and longer than a page: nearest page (two on)", -160, 5, 2},
        {"flick right on the first page: stays", 50, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& s = build(5);
        drag(c.step_px, c.frames);
        settle();
        EXPECT_EQ(s._currentPage, c.page);
        EXPECT_FLOAT_EQ(x(), page_x(c.page));
        EXPECT_FALSE(s._lerp);
    }
}

TEST_F(PageSnap, AFlickFromAMiddlePageMovesExactlyOnePageEachWay) {
    auto& s = build(5);
    s.NextScreen();
    s.NextScreen();
    settle();
    ASSERT_EQ(s._currentPage, 2);
    drag(50, 3);
    settle();
    EXPECT_EQ(s._currentPage, 1);
    drag(-50, 3);
    drag(-50, 3);  // a second flick while the first still glides
    settle();
    EXPECT_EQ(s._currentPage, 3);
}

TEST_F(PageSnap, TheGlideCoversOneSixthOfTheWayEachFrameAndEndsExactlyOnThePage) {
    auto& s = build(5);
    s.NextScreen();
    float from = x(), to = page_x(1);
    h.step();
    EXPECT_NEAR(x(), from + (to - from) / 6, 1e-3);
    h.step();
    EXPECT_NEAR(x(), from + (to - from) * (1 - 25.0f / 36), 1e-3);
    settle();
    EXPECT_FLOAT_EQ(x(), to);
    EXPECT_FALSE(s._lerp);
    EXPECT_EQ(view->get<ScrollView>()->velocity, Vec2{});
}

TEST_F(PageSnap, StepButtonsPastEitherEndStayOnTheEndPage) {
    auto& s = build(3);
    h.tap(*prev);
    settle();
    EXPECT_EQ(s._currentPage, 0);
    for (int i = 0; i < 4; ++i) h.tap(*next);
    settle();
    EXPECT_EQ(s._currentPage, 2);
    EXPECT_FLOAT_EQ(x(), float(-(2 * 400 - 600 + 200)));
}

TEST_F(PageSnap, PageIconsFollowTheGlideAndTheDrag) {
    auto& s = build(5, 5);
    EXPECT_EQ(icon(0), "dot_on");
    EXPECT_EQ(icon(1), "");  // never marked: keeps what the scene gave it
    s.NextScreen();
    s.NextScreen();
    settle();
    EXPECT_EQ(icon(0), "dot_off");
    EXPECT_EQ(icon(2), "dot_on");
    // A slow drag marks the page under the finger before it is let go.
    Vec2 p = px({640, 360});
    h.touch_begin(7, p);
    h.step();
    for (int i = 0; i < 50; ++i) {
        p.x += 5;
        h.touch_move(7, p);
        h.step();
    }
    EXPECT_EQ(icon(1), "dot_on");
    EXPECT_EQ(icon(2), "dot_off");
    h.touch_end(7);
    settle();
    EXPECT_EQ(s._currentPage, 1);
}

TEST_F(PageSnap, IconsAreOffWhenTheirCountDiffersFromThePages) {
    auto& s = build(7, 5);
    EXPECT_FALSE(s._showPageSelection);
    s.NextScreen();
    settle();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(icon(i), "");
}

// The garage's form: seven pages, opened on the saved ride.
TEST_F(PageSnap, GarageOpensOnTheSavedRideClampedToItsLastPage) {
    struct Case {
        int motor, page;
    };
    for (Case c : {Case{0, 0}, Case{3, 3}, Case{8, 6}}) {
        SCOPED_TRACE(c.motor);
        h.store().set_int("motor", c.motor);
        auto& s = build<ScrollSnapRect>(7, 7);
        EXPECT_EQ(s._currentPage, c.page);
        EXPECT_FLOAT_EQ(x(), page_x(c.page, 7));
        // Its page icon is the one marked (after a restart on another ride, not page 0's), and
        // the step buttons lead only where there is a page.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(icon(i), i == c.page ? "dot_on" : "") << i;
        EXPECT_EQ(prev->active_self(), c.page > 0);
        EXPECT_EQ(next->active_self(), c.page < 6);
    }
}

TEST_F(PageSnap, GarageStepButtonsHideAtTheEndsOnOpeningAndOnSteps) {
    auto& s = build<ScrollSnapRect>(7);
    EXPECT_FALSE(prev->active_self()) << "opened on page 0: nothing before it";
    for (int i = 0; i < 6; ++i) s.NextScreen();
    EXPECT_FALSE(next->active_self());
    EXPECT_TRUE(prev->active_self());
    settle();
    s.PreviousScreen();
    EXPECT_TRUE(next->active_self());
    for (int i = 0; i < 5; ++i) s.PreviousScreen();
    EXPECT_FALSE(prev->active_self());
    settle();
    // A slow drag onto the last page snaps there but leaves the next button shown.
    next->set_active(true);
    prev->set_active(true);
    for (int i = 0; i < 6; ++i) {
        drag(-5, 50);
        settle();
    }
    EXPECT_EQ(s._currentPage, 6);
    EXPECT_TRUE(next->active_self());
    // A flick is a step: it hides the previous button on the way back to page 0.
    drag(50, 3);
    settle();
    EXPECT_EQ(s._currentPage, 5);
}

}  // namespace
