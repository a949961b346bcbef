#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.hpp"

using namespace zl;
using zl::ui_test::UiFixture;

namespace {

// A 20:9 phone held sideways: the canvas keeps the 720-unit height, so it is 1600 units wide and
// a unit is 1.5 pixels.
struct UiLayout : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        h.world().input().screen_size = {2400, 1080};
    }
};

TEST_F(UiLayout, AnchorsPivotAndSizePlaceElementsOnAWideCanvas) {
    GameObject& c = canvas();
    struct Case {
        const char* what;
        Vec2 anchor_min, anchor_max, pivot, pos, size;
        Rect expected;
    };
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {700, 310, 200, 100}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 50}, {20, 30, 100, 50}},
        {"top-right corner, inset",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {100, 50},
         {1490, 660, 100, 50}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -20},
         {20, 10, 1560, 700}},
        {"bottom bar, pivot at its foot, raised",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 8},
         {0, 100},
         {0, 8, 1600, 100}},
        {"right half, off-centre pivot moves it",
         {0.5f, 0},
         {1, 1},
         {0.25f, 0.5f},
         {40, 0},
         {0, 0},
         {840, 0, 800, 720}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GameObject& o = element(c, k.what, k.pos, k.size, k.anchor_min, k.pivot);
        o.get<RectTransform>()->anchor_max = k.anchor_max;
        EXPECT_EQ(o.get<RectTransform>()->canvas_rect(), k.expected);
    }
}

TEST_F(UiLayout, ChildrenLayOutInsideTheirParent) {
    GameObject& c = canvas();
    // A bar along the bottom, 100 units tall, and a square at its right end, middle.
    GameObject& bar = element(c, "bar", {0, 0}, {0, 100}, {0, 0}, {0.5f, 0});
    bar.get<RectTransform>()->anchor_max = {1, 0};
    GameObject& icon = element(bar, "icon", {-5, 0}, {50, 50}, {1, 0.5f}, {1, 0.5f});
    EXPECT_EQ(icon.get<RectTransform>()->canvas_rect(), (Rect{1545, 25, 50, 50}));
    // A grandchild filling the icon follows it.
    GameObject& glow = element(icon, "glow", {0, 0}, {10, 10}, {0, 0}, {0.5f, 0.5f});
    glow.get<RectTransform>()->anchor_max = {1, 1};
    EXPECT_EQ(glow.get<RectTransform>()->canvas_rect(), (Rect{1540, 20, 60, 60}));
    // In screen pixels the icon's centre is 1.5 times its canvas point.
    EXPECT_EQ(h.screen_point_of(icon), (Vec2{1570 * 1.5f, 50 * 1.5f}));
    EXPECT_EQ(screen_to_canvas(h.world(), {2400, 1080}), (Vec2{1600, 720}));
}

// A display cutout: the safe area's insets (screen pixels, 1.5 per unit here) move corner-anchored
// elements in and shrink stretched ones, the canvas itself included.
TEST_F(UiLayout, TheSafeAreaInsetsTheCanvas) {
    h.world().input().safe_area = {120, 30, 60, 15};  // left, top, right, bottom
    GameObject& c = canvas();
    GameObject& tr = element(c, "top right", {0, 0}, {100, 50}, {1, 1}, {1, 1});
    EXPECT_EQ(tr.get<RectTransform>()->canvas_rect(), (Rect{1460, 650, 100, 50}));
    GameObject& bl = element(c, "bottom left", {0, 0}, {100, 50}, {0, 0}, {0, 0});
    EXPECT_EQ(bl.get<RectTransform>()->canvas_rect(), (Rect{80, 10, 100, 50}));
    GameObject& full = element(c, "full", {0, 0}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    full.get<RectTransform>()->anchor_max = {1, 1};
    EXPECT_EQ(full.get<RectTransform>()->canvas_rect(), (Rect{80, 10, 1480, 690}));
    Rect canvas_rect;
    ASSERT_TRUE(element_rect(c, canvas_rect));
    EXPECT_EQ(canvas_rect, (Rect{80, 10, 1480, 690}));
    // A backdrop that bleeds reaches under the cutouts; what lies inside it follows it.
    GameObject& backdrop = element(c, "backdrop", {0, 0}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    backdrop.get<RectTransform>()->anchor_max = {1, 1};
    backdrop.get<RectTransform>()->bleed = true;
    EXPECT_EQ(backdrop.get<RectTransform>()->canvas_rect(), (Rect{0, 0, 1600, 720}));
    GameObject& sun = element(backdrop, "sun", {0, 0}, {100, 100}, {0, 1}, {0, 1});
    EXPECT_EQ(sun.get<RectTransform>()->canvas_rect(), (Rect{0, 620, 100, 100}));
    // Only an element right under its canvas bleeds: deeper down it keeps to its parent.
    GameObject& inner = element(full, "inner", {0, 0}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    inner.get<RectTransform>()->anchor_max = {1, 1};
    inner.get<RectTransform>()->bleed = true;
    EXPECT_EQ(inner.get<RectTransform>()->canvas_rect(), (Rect{80, 10, 1480, 690}));
    // Insets wider than the screen leave an empty area, never a negative one.
    h.world().input().safe_area = {3000, 0, 3000, 0};
    EXPECT_EQ(full.get<RectTransform>()->canvas_rect().w, 0);
}

// Screens narrower than the reference's shape keep the reference width and grow taller instead,
// so a layout made for the reference still fits across: a 4:3 tablet (1024 x 768) has a canvas
// of 1280 x 960 units at 0.8 pixels each; 16:10 one of 1280 x 800.
TEST_F(UiLayout, ANarrowScreenKeepsTheReferenceWidthAndGrowsTaller) {
    GameObject& c = canvas();
    GameObject& tr = element(c, "top right", {-10, -10}, {100, 50}, {1, 1}, {1, 1});
    GameObject& mid = element(c, "middle", {0, 0}, {1280, 100});
    for (auto [screen, canvas_size] : {std::pair{Vec2{1024, 768}, Vec2{1280, 960}},
                                       {Vec2{1920, 1200}, Vec2{1280, 800}},
                                       {Vec2{2400, 1080}, Vec2{1600, 720}}}) {
        h.world().input().screen_size = screen;
        SCOPED_TRACE(screen.x);
        EXPECT_EQ(ui_root_rect(h.world()), (Rect{0, 0, canvas_size.x, canvas_size.y}));
        EXPECT_EQ(tr.get<RectTransform>()->canvas_rect(),
                  (Rect{canvas_size.x - 110, canvas_size.y - 60, 100, 50}));
        // A bar as wide as the reference fits across every one of them.
        const Rect bar = mid.get<RectTransform>()->canvas_rect();
        EXPECT_GE(bar.x, 0);
        EXPECT_LE(bar.x + bar.w, canvas_size.x);
        EXPECT_FLOAT_EQ(canvas_scale(h.world()), screen.y / canvas_size.y);
    }
    // Touches follow: the top-right corner of a 4:3 screen is the canvas's.
    h.world().input().screen_size = {1024, 768};
    EXPECT_EQ(screen_to_canvas(h.world(), {1024, 768}), (Vec2{1280, 960}));
}

TEST_F(UiLayout, TouchesLandWhereTheElementIsDrawn) {
    GameObject& c = canvas();
    GameObject& corner = element(c, "corner", {0, 0}, {100, 100}, {1, 0}, {1, 0});
    corner.add<Image>();
    // Canvas x 1500..1600, y 0..100: screen x 2250..2400, y 0..150.
    EXPECT_EQ(ui_hit_test(h.world(), {2260, 140}), &corner);
    EXPECT_EQ(ui_hit_test(h.world(), {2240, 140}), nullptr);
    EXPECT_EQ(ui_hit_test(h.world(), {2260, 160}), nullptr);
}

}  // namespace
