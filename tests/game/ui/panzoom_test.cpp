// Drag, pinch and wheel on the main camera, with touches injected the way the platform fills them.
// The headless screen is 1280x720: at orthographic size 5, 72 pixels are one world unit.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "game/ui/PanZoom.hpp"
#include "tests/game/ui/ui_fixture.hpp"

using namespace zl;

namespace {

struct PanZoomTest : zulan::test::UiMotion {
    Camera* cam = nullptr;
    zulan::PanZoom* pz = nullptr;
    void SetUp() override {
        UiMotion::SetUp();
        GameObject& c = h.world().create("Main Camera");
        c.tag = "MainCamera";
        c.set_local_z(-10);
        cam = &c.add<Camera>();
        cam->orthographic_size = 5;
        pz = &h.world().create("map").add<zulan::PanZoom>();
        pz->limit_pos = {100, 100};
    }
    Vec2 pos() const { return cam->object().position(); }
    Vec2 world_under(Vec2 px) { return cam->screen_to_world(px, h.world().input().screen_size); }
};

TEST_F(PanZoomTest, SceneDefaultsForTheZoomRange) {
    zulan::PanZoom fresh;
    EXPECT_FLOAT_EQ(fresh.zoomOutMin, 1);
    EXPECT_FLOAT_EQ(fresh.zoomOutMax, 8);
}

TEST_F(PanZoomTest, CameraIsClampedIntoTheAllowedAreaKeepingItsDepth) {
    pz->limit_pos = {2, 3};
    cam->object().set_local_position({10, -10});
    h.step();
    EXPECT_EQ(pos(), (Vec2{2, -3}));
    EXPECT_FLOAT_EQ(cam->object().z(), -10);
}

TEST_F(PanZoomTest, DragKeepsTheTouchedWorldPointUnderTheFinger) {
    h.touch_begin(1, {640, 360});
    h.step();
    EXPECT_EQ(pz->touchStart, (Vec2{0, 0}));
    EXPECT_EQ(pos(), (Vec2{0, 0}));
    h.touch_move(1, {712, 396});
    h.step();
    EXPECT_NEAR(pos().x, -1, 1e-4f);
    EXPECT_NEAR(pos().y, -0.5f, 1e-4f);
    EXPECT_NEAR(world_under({712, 396}).x, 0, 1e-4f);
    h.touch_move(1, {784, 396});
    h.step();
    EXPECT_NEAR(pos().x, -2, 1e-4f);
    h.touch_end(1);
    h.step(3);
    EXPECT_NEAR(pos().x, -2, 1e-4f);
}

TEST_F(PanZoomTest, DragPastTheLimitIsClampedBackTheNextFrame) {
    pz->limit_pos = {1, 1};
    h.touch_begin(1, {640, 360});
    h.step();
    h.touch_move(1, {640 + 216, 360});  // three world units
    h.step();
    EXPECT_NEAR(pos().x, -3, 1e-4f);
    h.touch_end(1);
    h.step();
    EXPECT_NEAR(pos().x, -1, 1e-4f);
}

TEST_F(PanZoomTest, PinchZoomsByTheSpreadAndStaysInRange) {
    pz->zoomOutMin = 3.5f;
    h.touch_begin(1, {540, 360});
    h.touch_begin(2, {740, 360});
    h.step();
    EXPECT_FLOAT_EQ(cam->orthographic_size, 5);
    h.touch_move(2, {840, 360});  // 200 -> 300 pixels apart: zoom in by 1
    h.step();
    EXPECT_NEAR(cam->orthographic_size, 4, 1e-4f);
    EXPECT_EQ(pos(), (Vec2{0, 0}));  // a pinch does not drag
    h.touch_move(2, {940, 360});
    h.step();
    EXPECT_FLOAT_EQ(cam->orthographic_size, 3.5f);
    h.touch_move(2, {990, 360});  // already at the smallest size
    h.step();
    EXPECT_FLOAT_EQ(cam->orthographic_size, 3.5f);
    h.touch_move(2, {690, 360});  // fingers together: zoom out by 3
    h.step();
    EXPECT_NEAR(cam->orthographic_size, 6.5f, 1e-4f);
}

TEST_F(PanZoomTest, PinchEndingInOneFingerDragsFromWhereThatFingerFirstWentDown) {
    h.touch_begin(1, {640, 360});
    h.step();
    h.touch_begin(2, {840, 360});
    h.step();
    h.touch_move(1, {540, 360});
    h.touch_move(2, {1040, 360});  // 200 -> 500 apart: size 5 -> 2
    h.step();
    ASSERT_NEAR(cam->orthographic_size, 2, 1e-4f);
    ASSERT_EQ(pos(), (Vec2{0, 0}));
    // The drag resumes against the point first touched, so the camera jumps by what finger 1
    // moved during the pinch, measured at the new size.
    Vec2 under = world_under({540, 360});
    h.touch_end(2);
    h.step();
    EXPECT_NEAR(pos().x, pz->touchStart.x - under.x, 1e-4f);
    EXPECT_GT(pos().x, 0.5f);
}

TEST_F(PanZoomTest, WheelZoomsWithinTheRange) {
    h.world().input().scroll = 2;
    h.step();
    EXPECT_FLOAT_EQ(cam->orthographic_size, 3);
    h.world().input().scroll = -10;
    h.step();
    EXPECT_FLOAT_EQ(cam->orthographic_size, 8);
    h.world().input().scroll = 100;
    h.step();
    EXPECT_FLOAT_EQ(cam->orthographic_size, 1);
    h.step();
    EXPECT_FLOAT_EQ(cam->orthographic_size, 1);  // the wheel is read once per frame
}

TEST_F(PanZoomTest, InvertedRangeIsLoggedOnceAndSwapped) {
    pz->zoomOutMin = 6;
    pz->zoomOutMax = 2;
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    h.world().input().scroll = -10;
    h.step(5);
    log::set_quiet(false);
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_FLOAT_EQ(cam->orthographic_size, 6);
}

TEST_F(PanZoomTest, NoCameraNoEffect) {
    h.world().destroy(cam->object());
    h.step();
    h.touch_begin(1, {100, 100});
    h.world().input().scroll = 3;
    h.step(3);
    SUCCEED();
}

}  // namespace
