/*
 * Checks which sprites are drawn and in what order, and how a camera maps between screen and
 * world. The order tests build small scenes and read the names back from Renderer::draw_order,
 * with no picture needed; the culling test draws for real and reads the renderer's counts and a
 * pixel. The camera tests compare against numbers worked out from the camera's position,
 * orthographic_size (half the view's height in world units) and the screen's aspect. The last test
 * loads a scene from JSON to see a resolver set its renderer's sprite.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "tests/render/render_fixture.hpp"

using namespace zl;
using namespace zl::render_test;

namespace {

class RenderOrder : public RenderFixture {};

// Layers run Default, back, front, so default_99 comes first despite its high order and front_low
// comes after back_5 despite its -10. The two sprites at back 1 tie and keep the order in which
// they were created.
TEST_F(RenderOrder, LayerBeatsOrderAndOrderBeatsSceneOrder) {
    struct Case {
        const char* name;
        const char* layer;
        int order;
    };
    // Scene order is the order of this table.
    const Case cases[] = {{"front_low", "front", -10},  {"back_5", "back", 5},
                          {"back_1_first", "back", 1},  {"default_99", "Default", 99},
                          {"back_1_second", "back", 1}, {"front_high", "front", 3}};
    for (auto& c : cases) add_sprite(c.name, "", {}, c.layer, c.order);
    std::vector<std::string> got;
    for (auto* sr : Renderer::draw_order(world())) got.push_back(sr->object().name);
    EXPECT_EQ(got, (std::vector<std::string>{"default_99", "back_1_first", "back_1_second",
                                             "back_5", "front_low", "front_high"}));
}

TEST_F(RenderOrder, ChildrenFollowTheirParentInSceneOrderAndInactiveOrDisabledAreLeftOut) {
    auto& parent = add_sprite("parent", "", {});
    auto& child = world().create("child", &parent.object());
    child.add<SpriteRenderer>();
    add_sprite("after", "", {});
    add_sprite("hidden", "", {}).object().set_active(false);
    add_sprite("disabled", "", {}).set_enabled(false);
    // This object is never switched off itself: it must drop out because its parent is inactive.
    auto& under_hidden = world().create("under_hidden", world().find_including_inactive("hidden"));
    under_hidden.add<SpriteRenderer>();
    std::vector<std::string> got;
    for (auto* sr : Renderer::draw_order(world())) got.push_back(sr->object().name);
    EXPECT_EQ(got, (std::vector<std::string>{"parent", "child", "after"}));
}

TEST_F(RenderOrder, UnknownSortingLayerSortsFirstWithOneWarning) {
    log::set_quiet(true);
    // Counts are reset so that warnings from earlier tests do not add to the one expected here.
    log::reset_counts();
    add_sprite("known", "", {}, "back");
    add_sprite("typo", "", {}, "bakc");
    auto order = Renderer::draw_order(world());
    // The second call would raise the count to 2 if the warning were given on every sort.
    Renderer::draw_order(world());
    log::set_quiet(false);
    ASSERT_EQ(order.size(), 2u);
    // The misspelt sprite was created last, so coming first is due to its layer and not to scene
    // order.
    EXPECT_EQ(order[0]->object().name, "typo");
#ifdef ZULAN_CONTENT_WARNINGS
    EXPECT_EQ(log::count(log::Level::Warn), 1);
    EXPECT_NE(log::last(log::Level::Warn).find("bakc"), std::string::npos);
#endif
}

TEST(RenderCamera, ScreenWorldRoundTripAndViewRect) {
    testkit::Harness h{{}};
    auto& o = h.world().create("cam");
    o.set_position({3, -2});
    auto& cam = o.add<Camera>();
    cam.orthographic_size = 5;
    const Vec2 screen{1280, 720};
    // Half a height of 5 gives a view 10 units high and about 17.78 wide, which is 72 pixels per
    // unit on this screen. The point (3, 2) lies 4 units above the camera, so it lands near y =
    // 360 + 288 = 648.
    Rect v = cam.view_rect(screen);
    EXPECT_FLOAT_EQ(v.h, 10);
    EXPECT_FLOAT_EQ(v.w, 10 * 1280.0f / 720.0f);
    Vec2 centre = cam.world_to_screen({3, -2}, screen);
    EXPECT_NEAR(centre.x, 640, 1e-3);
    EXPECT_NEAR(centre.y, 360, 1e-3);
    // Screen y is up: a point above the camera is in the top half.
    EXPECT_GT(cam.world_to_screen({3, 2}, screen).y, 360);
    for (Vec2 p : {Vec2{0, 0}, Vec2{1279, 719}, Vec2{17.5f, 600}, Vec2{640, 1}}) {
        Vec2 back = cam.world_to_screen(cam.screen_to_world(p, screen), screen);
        EXPECT_NEAR(back.x, p.x, 1e-2) << p.x << "," << p.y;
        EXPECT_NEAR(back.y, p.y, 1e-2) << p.x << "," << p.y;
    }
}

// A stage camera that keeps 16:9: a wider screen shows more at the sides; a 4:3 one keeps the
// 16:9 width and grows upwards from the same ground line, and touches map through the same view.
TEST(RenderCamera, AMinimumAspectKeepsTheSidesAndTheGroundOnNarrowScreens) {
    testkit::Harness h{{}};
    auto& o = h.world().create("cam");
    o.set_position({3, -2});
    auto& cam = o.add<Camera>();
    cam.orthographic_size = 5;
    cam.min_aspect = 16.0f / 9.0f;
    struct Case {
        Vec2 screen;
        Rect view;
    };
    // At 1920x1080 the view is 160/9, about 17.78, wide and starts 80/9 left of the camera; its
    // bottom is -2 - 5 = -7. At 1024x768 the aspect 1.33 is below the minimum, so the width stays
    // 17.78 and the height becomes 13.33: the bottom is still -7 while the top rises from 3 to
    // 6.33.
    const Case cases[] = {
        {{1920, 1080}, {3 - 80.0f / 9, -7, 160.0f / 9, 10}},
        {{2400, 1080}, {3 - 100.0f / 9, -7, 200.0f / 9, 10}},
        {{1024, 768}, {3 - 80.0f / 9, -7, 160.0f / 9, 160.0f / 9 * 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.x);
        const Rect v = cam.view_rect(c.screen);
        EXPECT_NEAR(v.x, c.view.x, 1e-4);
        EXPECT_NEAR(v.y, c.view.y, 1e-4);
        EXPECT_NEAR(v.w, c.view.w, 1e-4);
        EXPECT_NEAR(v.h, c.view.h, 1e-4);
        // The screen's size taken as a point is its upper right corner, so it must map to the far
        // corner of the same view rectangle, extra height included.
        const Vec2 corner = cam.screen_to_world(c.screen, c.screen);
        EXPECT_NEAR(corner.x, v.x + v.w, 1e-3);
        EXPECT_NEAR(corner.y, v.y + v.h, 1e-3);
    }
    // Without it a 4:3 screen loses the sides.
    cam.min_aspect = 0;
    EXPECT_NEAR(cam.view_rect({1024, 768}).w, 10 * 4.0f / 3, 1e-4);
}

TEST(RenderCamera, VisibilityOfBoundsAroundTheView) {
    testkit::Harness h{{}};
    auto& cam = h.world().create("cam").add<Camera>();
    const Vec2 screen{1280, 720};
    // The camera keeps its default place and size, and the cases rely on a view centred on the
    // origin with half height 5 and half width about 8.89. The rectangle just left spans -10.99 to
    // -8.99 and so misses the edge by 0.1.
    float half_w = 5 * 1280.0f / 720.0f;
    struct Case {
        Rect r;
        bool visible;
    };
    const Case cases[] = {
        {{-1, -1, 2, 2}, true},              // inside
        {{half_w - 0.5f, 0, 2, 1}, true},    // across the right edge
        {{half_w + 0.1f, 0, 2, 1}, false},   // just right of the view
        {{-half_w - 2.1f, 0, 2, 1}, false},  // just left
        {{0, 5.01f, 1, 1}, false},           // above
        {{-20, -20, 40, 40}, true},          // larger than the view
    };
    for (auto& c : cases)
        EXPECT_EQ(cam.is_visible(c.r, screen), c.visible) << c.r.x << "," << c.r.y;
}

TEST_F(RenderOrder, SpritesOutsideTheCameraAreNotDrawn) {
    add_camera();
    // 4 units wide: the view ends at x = 8.9, so one centred at 10.5 still shows its left end.
    sprites.add_sprite("bar", solid(400, 100, kBlue));
    add_sprite("near", "bar", {0, 0});
    add_sprite("edge", "bar", {10.5f, 0});
    add_sprite("far", "bar", {40, 0});
    renderer->draw(world());
    EXPECT_EQ(renderer->stats().sprites, 2);
    EXPECT_EQ(renderer->stats().culled, 1);
    // The last pixel column lies at about x = 8.88, inside the edge bar's span of 8.5 to 12.5, so
    // blue there proves that the bar was drawn and not merely counted.
    EXPECT_TRUE(same(target.pixel(1279, 360), kBlue)) << str(target.pixel(1279, 360));
}

TEST_F(RenderOrder, ResolverFromSceneDataPicksCategoryAndLabel) {
    json obj = {
        {"name", "rider"},
        {"components",
         json::array({{{"type", "SpriteRenderer"}, {"sorting_layer", "front"}},
                      {{"type", "SpriteResolver"}, {"category", "rider"}, {"label", "C"}}})}};
    h.content().add_scene("s", {{"format", 1}, {"objects", json::array({obj})}});
    ASSERT_TRUE(h.load("s"));
    auto* sr = h.find("rider")->get<SpriteRenderer>();
    ASSERT_NE(sr, nullptr);
    EXPECT_EQ(sr->sprite, "rider_C");
    EXPECT_EQ(sr->sorting_layer, "front");
    // The new label must reach the renderer's sprite within the call, as no step runs before the
    // check. The name is the category and the label joined by an underscore.
    h.find("rider")->get<SpriteResolver>()->set_label("E");
    EXPECT_EQ(sr->sprite, "rider_E");
}

}  // namespace
