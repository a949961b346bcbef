// Things in the world fly to counters on the display: a UI element's place in the world is its
// on-screen centre seen through the main camera.
#include <gtest/gtest.h>

#include "engine/render/camera.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"

using namespace zl;

namespace {

TEST(SeenWorldPosition, AUiElementIsWhereTheCameraShowsItAndAWorldObjectIsWhereItIs) {
    testkit::Harness h{{}};
    h.world().input().screen_size = {1280, 720};
    h.content().settings().reference_resolution = {1920, 1080};
    GameObject& cam = h.world().create("cam");
    cam.tag = "MainCamera";
    cam.set_position({10, 0});
    cam.add<Camera>().orthographic_size = 5;
    GameObject& canvas = h.world().create("Canvas");
    canvas.add<Canvas>();
    canvas.add<RectTransform>();
    GameObject& icon = h.world().create("coin_BG", &canvas);
    auto& rt = icon.add<RectTransform>();
    // The top-right corner of the display, 100 x 100 canvas units in from the edges.
    rt.anchor_min = rt.anchor_max = {1, 1};
    rt.pivot = {1, 1};
    rt.size_delta = {100, 100};
    Vec2 p = seen_world_position(icon);
    // Canvas 1920 x 1080 on a 1280 x 720 screen: the icon's centre is 33 px in from each edge,
    // and the view is 17.78 x 10 units around (10, 0).
    EXPECT_NEAR(p.x, 10 + 8.889f - 33.33f / 72.0f, 1e-3);
    EXPECT_NEAR(p.y, 5 - 33.33f / 72.0f, 1e-3);

    GameObject& car = h.world().create("car");
    car.set_position({3, -2});
    EXPECT_EQ(seen_world_position(car), Vec2(3, -2));
}

}  // namespace
