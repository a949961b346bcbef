#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "tests/ui/ui_fixture.hpp"

using namespace zl;
using zl::ui_test::UiFixture;

namespace {

struct UiTouch : UiFixture {
    int clicks = 0, presses = 0, releases = 0;
    void listen(Button& b) {
        b.click_listeners.push_back([this] { ++clicks; });
        b.press_listeners.push_back([this] { ++presses; });
        b.release_listeners.push_back([this] { ++releases; });
    }
    // One finger down at `from`, a frame, moved to `to`, a frame, lifted, a frame.
    void stroke(int64_t id, Vec2 from, Vec2 to) {
        h.touch_begin(id, from);
        h.step();
        h.touch_move(id, to);
        h.step();
        h.touch_end(id);
        h.step();
    }
};

TEST_F(UiTouch, PressOnAButtonNeverReachesTheWorld) {
    GameObject& c = canvas();
    Button& b = button(c, "btn", {0, 0});
    auto& w = watcher();
    h.step();

    int64_t on_button = h.press(b.object());
    h.touch_begin(2, {50, 50});  // empty screen
    h.step();
    EXPECT_EQ(w.last(), std::vector<int64_t>{2});
    EXPECT_TRUE(w.pointer_over_ui.back());  // the first touch is the button's
    EXPECT_TRUE(b.pressed);

    // Moving far off the button, then lifting: still the UI's, on every frame of its life.
    h.touch_move(on_button, {1200, 700});
    h.touch_move(2, {80, 60});
    h.step();
    EXPECT_EQ(w.last(), std::vector<int64_t>{2});
    h.touch_end(on_button);
    h.step();
    EXPECT_EQ(w.last(), std::vector<int64_t>{2});

    // Now the other finger is the only one: a plain world touch.
    h.step();
    EXPECT_EQ(w.last(), std::vector<int64_t>{2});
    EXPECT_FALSE(w.pointer_over_ui.back());
}

TEST_F(UiTouch, ClickOnlyWhenReleasedOverTheButton) {
    GameObject& c = canvas();
    Button& b = button(c, "btn", {0, 0});  // canvas x 540..740, y 320..400
    listen(b);
    struct Case {
        const char* what;
        Vec2 press_at, release_at;
        int clicks, presses;
    };
    const Case cases[] = {
        {"tap inside", {640, 360}, {640, 360}, 1, 1},
        {"slide within the button", {545, 325}, {735, 395}, 1, 1},
        {"slide off before lifting", {640, 360}, {900, 360}, 0, 1},
        {"press elsewhere, lift over it", {100, 100}, {640, 360}, 0, 0},
    };
    int64_t id = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clicks = presses = releases = 0;
        stroke(id++, px(k.press_at), px(k.release_at));
        EXPECT_EQ(clicks, k.clicks);
        EXPECT_EQ(presses, k.presses);
        EXPECT_EQ(releases, k.presses);  // every press is released
        EXPECT_FALSE(b.pressed);
    }

    // Held down: pressed, but no click until the finger lifts.
    clicks = 0;
    int64_t held = h.press(b.object());
    h.step(5);
    EXPECT_TRUE(b.pressed);
    EXPECT_EQ(clicks, 0);
    h.touch_end(held);
    h.step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTouch, NonInteractableButtonStillBlocksButDoesNothing) {
    GameObject& c = canvas();
    Button& b = button(c, "btn", {0, 0});
    b.interactable = false;
    listen(b);
    auto& w = watcher();
    int64_t id = h.press(b.object());
    h.step();
    EXPECT_FALSE(b.pressed);
    EXPECT_TRUE(w.last().empty());
    h.touch_end(id);
    h.step();
    EXPECT_EQ(clicks + presses + releases, 0);
    // Calling click() directly is refused too.
    b.click();
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiTouch, TopmostElementTakesTheTouch) {
    // Two canvases: the one later in the scene is below by sort order.
    GameObject& top = canvas("Top", 5);
    GameObject& bottom = canvas("Bottom", 0);
    Button& under = button(bottom, "under", {0, 0});
    Button& over = button(top, "over", {0, 0});
    Button& earlier = button(bottom, "earlier", {300, 0});
    Button& later = button(bottom, "later", {300, 0});
    GameObject& ghost = element(bottom, "ghost", {-300, 0}, {200, 80});
    ghost.add<Image>().raycast_target = false;  // decoration only
    Button& behind_ghost = button(bottom, "behind_ghost", {-300, 0});
    ghost.set_as_last_sibling();
    int u = 0, o = 0, e = 0, l = 0, g = 0;
    under.click_listeners.push_back([&] { ++u; });
    over.click_listeners.push_back([&] { ++o; });
    earlier.click_listeners.push_back([&] { ++e; });
    later.click_listeners.push_back([&] { ++l; });
    behind_ghost.click_listeners.push_back([&] { ++g; });

    h.tap(over.object());
    h.tap(later.object());
    h.tap(ghost);
    EXPECT_EQ(std::vector<int>({u, o, e, l, g}), std::vector<int>({0, 1, 0, 1, 1}));

    // An inactive overlay blocks nothing.
    top.set_active(false);
    h.tap(under.object());
    EXPECT_EQ(u, 1);
}

TEST_F(UiTouch, TouchOnAChildGoesToTheButtonAbove) {
    GameObject& c = canvas();
    Button& b = button(c, "btn", {0, 0}, {300, 100});
    GameObject& label = element(b.object(), "label", {0, 0}, {280, 80});
    label.add<Text>().raycast_target = true;
    int n = 0;
    b.click_listeners.push_back([&] { ++n; });
    h.tap(label);
    EXPECT_EQ(n, 1);
}

TEST_F(UiTouch, ClickButtonByPathAtAWideScreen) {
    // 20:9 phone: the canvas is 1600 x 720 units, 1.5 pixels each.
    h.world().input().screen_size = {2400, 1080};
    GameObject& c = canvas("Canvas");
    GameObject& menu = element(c, "menu", {0, 0}, {0, 0}, {0, 0});
    auto& menu_rt = *menu.get<RectTransform>();
    menu_rt.anchor_max = {1, 1};  // stretched over the canvas
    GameObject& corner = element(menu, "btn_exit", {-20, -20}, {100, 100}, {1, 1}, {1, 1});
    corner.add<Image>();
    Button& b = corner.add<Button>();
    int n = 0;
    b.click_listeners.push_back([&] { ++n; });
    EXPECT_EQ(h.screen_point_of(corner), Vec2(2400 - 70 * 1.5f, 1080 - 70 * 1.5f));
    EXPECT_TRUE(h.click_button("Canvas/menu/btn_exit"));
    EXPECT_EQ(n, 1);

    log::set_quiet(true);
    EXPECT_FALSE(h.click_button("Canvas/menu/nothing"));
    log::set_quiet(false);
}

TEST_F(UiTouch, SliderFollowsTheFingerAcrossItsWidth) {
    GameObject& c = canvas();
    // Canvas x 440..840.
    GameObject& o = element(c, "volume", {0, 0}, {400, 40});
    Slider& s = o.add<Slider>();
    s.min_value = 10;
    s.max_value = 20;
    s.value = 10;
    std::vector<float> heard;
    s.changed_listeners.push_back([&](float v) { heard.push_back(v); });

    h.touch_begin(1, px({540, 360}));  // a quarter of the way
    h.step();
    EXPECT_FLOAT_EQ(s.value, 12.5f);
    h.touch_move(1, px({740, 300}));  // off the bar vertically still drags
    h.step();
    EXPECT_FLOAT_EQ(s.value, 17.5f);
    h.touch_move(1, px({2000, 360}));  // past the end
    h.step();
    EXPECT_FLOAT_EQ(s.value, 20);
    h.touch_end(1);
    h.step();
    EXPECT_EQ(heard, std::vector<float>({12.5f, 17.5f, 20}));

    s.set_value(-5);
    EXPECT_FLOAT_EQ(s.value, 10);
    s.interactable = false;
    h.tap(o);
    EXPECT_FLOAT_EQ(s.value, 10);
}

}  // namespace
