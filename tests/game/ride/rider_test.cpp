// The story rider on a four-lane road at 60 frames per second: naming by the saved ride, forward
// motion and speed, swipes and arrow keys, lane following, near misses, wheelies, the brake and
// the following camera.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.hpp"
#include "game/ride/state_break.hpp"
#include "tests/game/ride/rider_fixture.hpp"

using namespace zl;
using zulan::test::kLaneY;
using zulan::test::Road;
using zulan::test::road_thing;
using zulan::test::RoadSetup;

namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(Rider, SavedRideNamesTheObjectAndPicksItsLaneHeights) {
    struct Case {
        int motor;
        const char* name;
        float lane0_y;  // settled height in the nearest lane
    };
    // waypoints at the lane centres, waypoints_800 0.1 higher, waypoints_kav 0.1 lower.
    const Case cases[] =
        {
            {0, "zulan_gazi", -3.5f},     {1, "zulan_yamaha", -3.5f},
            {2, "zulan_kavasoki", -3.6f}, {3, "zulan_digri", -3.5f},
            {4, "zulan_usa", -3.5f},      {5, "800", -3.4f},
            {6, "zulan_donkey", -3.5f},   {7, "zulan_shotormorgh", -3.5f},
            {8, "zulan_dino", -3.0f},     {9, "zulan_goat", -4.6f},
            {10, "ride", kLaneY[0]},  // unknown: name kept, no lane following (stays where placed)
            {-1, "ride", kLaneY[0]},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motor);
        RoadSetup s;
        s.motor = c.motor;
        Road r(s);
        EXPECT_EQ(r.ride().name, c.name);
        r.run(1);
        EXPECT_NEAR(r.ride().position().y, c.lane0_y, 1e-4f);
    }
}

TEST(Rider, ALaneArrayShorterThanTheLaneCountLogsOnceAndHoldsTheRide) {
    RoadSetup s;
    s.motor = 5;  // "800" follows waypoints_800
    s.gm_fields["waypoints_800"] = json::array({{0, -3.4}, {0, -2.4}});
    Road r(s);
    r.run(0.5f);
    int errors = log::count(log::Level::Error);
    r.key("Up");
    r.key("Up");  // lane 2 exists in waypoints, not in waypoints_800
    r.run(0.5f);
    EXPECT_EQ(r.p().indexWaypoint, 2);
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_NE(log::last(log::Level::Error).find("800"), std::string::npos);
    float y = r.ride().position().y;
    r.run(0.5f);
    EXPECT_FLOAT_EQ(r.ride().position().y, y);
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    r.key("Down");
    r.run(1);
    EXPECT_NEAR(r.ride().position().y, -2.4f, 1e-4f);
}

TEST(Rider, StartPutsEveryChildSpriteInTheNearestLane) {
    Road r;
    r.step();
    EXPECT_EQ(r.p().sortlayer, 4);
    EXPECT_EQ(r.p().indexWaypoint, 0);
    EXPECT_EQ(r.ride_layer(), "4");
    EXPECT_EQ(r.ride().find_child("body/rider")->get<SpriteRenderer>()->sorting_layer, "4");
    EXPECT_FLOAT_EQ(r.p().Min_speed, 6);
    EXPECT_EQ(r.p().origin_collider, (Vec2{2, 1}));
}

TEST(Rider, RidesForwardAndDriftsOneStepBelowTheStartingSpeed) {
    Road r;
    r.step();
    // At the starting speed the slow-down takes one step and then waits below it.
    EXPECT_NEAR(r.p().normal_speed, 6 - 5 * kDt, 1e-5f);
    r.run(1);
    EXPECT_NEAR(r.p().normal_speed, 6 - 5 * kDt, 1e-5f);
    float x0 = r.ride().position().x;
    r.run(1);
    // Physics steps of 0.02 s: a second of frames holds 50 of them, give or take one.
    EXPECT_NEAR(r.ride().position().x - x0, 6 - 5 * kDt, 0.13f);
}

TEST(Rider, WheelieAcceleratesOneStepPastMaxThenSlowsAtFivePerSecond) {
    Road r;
    r.step();
    r.p().btn_click_tak2();
    r.run(0.5f);
    float v = r.p().normal_speed;
    EXPECT_NEAR(v, 6 - 5 * kDt + 4 * 0.5f, 0.01f);
    r.run(2);
    // From just under 10 a last step of 4/60 lands over it, and the speed waits there.
    EXPECT_GT(r.p().normal_speed, 10);
    EXPECT_LE(r.p().normal_speed, 10 + 4 * kDt + 1e-4f);
    float top = r.p().normal_speed;
    r.run(1);
    EXPECT_FLOAT_EQ(r.p().normal_speed, top);

    r.p().btn_relise_tak2();
    r.run(0.5f);
    EXPECT_NEAR(r.p().normal_speed, top - 2.5f, 0.01f);
    r.run(2);
    // Back to about the scene's starting speed, not to zero.
    EXPECT_LT(r.p().normal_speed, 6);
    EXPECT_GT(r.p().normal_speed, 6 - 5 * kDt - 1e-4f);
}

TEST(Rider, SwipeThresholdIsStrictlyMoreThanFifteenPixels) {
    struct Case {
        float dy;
        int lane;  // from the nearest lane
        bool used_up;
    };
    const Case cases[] = {
        {15, 0, false}, {-15, 0, false}, {15.5f, 1, true}, {16, 1, true},
        {200, 1, true}, {-16, 0, true},  // the nearest lane: nothing nearer, but the touch is spent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        Road r;
        r.step();
        int64_t id = r.down();
        r.move(id, c.dy);
        EXPECT_EQ(r.p().indexWaypoint, c.lane);
        EXPECT_EQ(r.p().sortlayer, 4 - c.lane);
        EXPECT_EQ(r.ride_layer(), std::to_string(4 - c.lane));
        EXPECT_EQ(r.p().isUp, c.used_up);
        r.up(id);
        EXPECT_FALSE(r.p().isUp);
    }
}

TEST(Rider, EachTouchChangesLaneOnceAndLiftingAllowsTheNext) {
    Road r;
    r.step();
    int64_t id = r.down();
    r.move(id, 20);
    r.move(id, 20);
    r.move(id, -40);  // a swipe back during the same touch is ignored too
    EXPECT_EQ(r.p().indexWaypoint, 1);
    r.up(id);
    r.swipe(20);
    EXPECT_EQ(r.p().indexWaypoint, 2);
    r.swipe(-20);
    EXPECT_EQ(r.p().indexWaypoint, 1);
    EXPECT_EQ(r.ride_layer(), "3");
}

TEST(Rider, FarthestLaneSpendsAnUpSwipeWithoutMoving) {
    Road r;
    r.step();
    for (int i = 0; i < 3; ++i) r.swipe(30);
    ASSERT_EQ(r.p().indexWaypoint, 3);
    EXPECT_EQ(r.ride_layer(), "1");
    int64_t id = r.down();
    r.move(id, 30);
    EXPECT_EQ(r.p().indexWaypoint, 3);
    r.move(id, -30);  // same touch: spent
    EXPECT_EQ(r.p().indexWaypoint, 3);
    r.up(id);
}

TEST(Rider, OnlyTheFirstTouchSteers) {
    Road r;
    r.step();
    int64_t first = r.down({300, 300});
    int64_t second = r.down({900, 300});
    r.move(second, 40);
    EXPECT_EQ(r.p().indexWaypoint, 0);
    r.move(first, 40);
    EXPECT_EQ(r.p().indexWaypoint, 1);
    // The first finger lifted: the other one is now the first touch, with isUp cleared.
    r.up(first);
    r.move(second, 40);
    EXPECT_EQ(r.p().indexWaypoint, 2);
}

TEST(Rider, ArrowKeysChangeLaneOncePerPress) {
    Road r;
    r.step();
    r.key("Up");
    EXPECT_EQ(r.p().indexWaypoint, 1);  // up the screen: the farther lane
    EXPECT_FALSE(r.p().isUp);
    // Held for many frames, still one change.
    r.h().key_down("Up");
    r.step(10);
    EXPECT_EQ(r.p().indexWaypoint, 2);
    r.h().key_up("Up");
    r.step();
    r.key("Up");
    r.key("Up");  // already in the farthest lane
    EXPECT_EQ(r.p().indexWaypoint, 3);
    r.key("Down");
    EXPECT_EQ(r.p().indexWaypoint, 2);
    EXPECT_EQ(r.ride_layer(), "2");
}

TEST(Rider, GlidesToTheNewLaneAtSpeedMoveAndNudgesItsScale) {
    Road r;
    r.step();
    int64_t id = r.down();
    r.ride().set_local_z(3);
    r.move(id, 20);
    // One step of 3 * frame time toward scale_down - 0.2 = 0.8.
    float t = 3 * kDt;
    EXPECT_NEAR(r.ride().local_scale().x, 1 + (0.8f - 1) * t, 1e-5f);
    EXPECT_NEAR(r.ride().local_scale().y, 1 + (0.8f - 1) * t, 1e-5f);
    EXPECT_NEAR(r.ride().position().y, kLaneY[0] + 5 * kDt, 1e-4f);
    EXPECT_FLOAT_EQ(r.ride().z(), 0);
    r.up(id);
    r.run(0.1f);
    EXPECT_LT(r.ride().position().y, kLaneY[1]);
    r.run(0.2f);
    EXPECT_FLOAT_EQ(r.ride().position().y, kLaneY[1]);  // no overshoot
    // Back toward the near lane grows it toward 1.2.
    float before = r.ride().local_scale().x;
    r.swipe(-20);
    EXPECT_NEAR(r.ride().local_scale().x, before + (1.2f - before) * t, 1e-5f);
}

// Look-ahead rays from x + 1.2 over 3 units; things ahead at x = 3 are inside their reach.
TEST(Rider, NearMissNeedsTrafficInTheRidersOwnLane) {
    struct Case {
        const char* what;
        const char* tag;
        const char* layer;
        bool on_child;
        bool sprite;
        bool near_miss;
    };
    const Case cases[] = {
        {"car in lane, sprite below", "car", "4", true, true, true},
        {"car in lane, own sprite", "car", "4", false, true, true},
        {"car in another lane", "car", "3", true, true, false},
        {"obstacle, own sprite", "obstacle", "4", false, true, true},
        {"obstacle, sprite only below", "obstacle", "4", true, true, false},
        {"car without a sprite", "car", "4", false, false, false},
        {"fuel can in lane", "fule", "4", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoadSetup s;
        s.objects.push_back(
            road_thing("ahead", c.tag, {3, kLaneY[0] + 0.3f}, c.layer, c.on_child, c.sprite));
        Road r(s);
        r.step();
        EXPECT_EQ(r.p().near_miss_ahead(), c.near_miss);
    }
    // Nothing ahead within reach.
    RoadSetup far;
    far.objects.push_back(road_thing("far", "car", {6, kLaneY[0] + 0.3f}, "4", true));
    Road r(far);
    r.step();
    EXPECT_FALSE(r.p().rayup || r.p().raydown);
    EXPECT_FALSE(r.p().near_miss_ahead());
}

TEST(Rider, NearMissPaysFiveCoinsOncePerLaneChange) {
    RoadSetup s;
    s.objects.push_back(road_thing("car", "car", {3, kLaneY[0] + 0.3f}, "4", true));
    Road r(s);
    r.step();
    ASSERT_TRUE(r.p().rayup && r.p().raydown);
    r.swipe(20);
    EXPECT_EQ(r.h().store().get_int("coin"), 5);
    // Now in lane "3", the car is in another lane: no reward for coming back either way.
    r.swipe(20);
    EXPECT_EQ(r.h().store().get_int("coin"), 5);
}

TEST(Rider, WheelieOneStretchesTheBoxAndPullsTheCameraIn) {
    Road r;
    r.step();
    r.p().btn_click_tak1();
    EXPECT_TRUE(r.p().increaceSpeed);
    EXPECT_TRUE(r.p().movedcam);
    EXPECT_EQ(r.ride().get<BoxCollider>()->size, (Vec2{1.4f, 1}));
    float before = r.cam().offset.x;
    r.step();
    EXPECT_NEAR(r.cam().offset.x, before + (1.23f - before) * 3 * kDt, 1e-5f);
    r.run(3);
    EXPECT_NEAR(r.cam().offset.x, 1.23f, 0.01f);
    r.p().btn_relise_tak1();
    EXPECT_FALSE(r.p().increaceSpeed);
    EXPECT_EQ(r.ride().get<BoxCollider>()->size, (Vec2{2, 1}));
    r.run(3);
    EXPECT_NEAR(r.cam().offset.x, 2.22f, 0.01f);

    // Wheelies 2 and 3 leave the box alone.
    r.p().btn_click_tak3();
    EXPECT_EQ(r.ride().get<BoxCollider>()->size, (Vec2{2, 1}));
    EXPECT_TRUE(r.p().increaceSpeed);
}

TEST(Rider, BrakeWearsThePadUntilTheBarIsFull) {
    RoadSetup s;
    s.lent_fill = 0.8f;
    Road r(s);
    r.step();
    r.p()._break();
    EXPECT_TRUE(r.p().isbreak);
    EXPECT_FLOAT_EQ(r.lent().fill_amount, 1);  // 0.8 + 0.3, held at full
    r.p()._break();                            // still braking: refused
    r.p().isbreak = false;                     // the brake state ended (no animation here)
    r.p()._break();
    EXPECT_FALSE(r.p().isbreak);  // worn out
    EXPECT_FLOAT_EQ(r.lent().fill_amount, 1);
}

TEST(Rider, NoWheelieStartsOrEndsDuringABrakeOrAfterAFall) {
    Road r;
    r.step();
    r.p()._break();
    ASSERT_TRUE(r.p().isbreak);
    r.p().btn_click_tak1();
    EXPECT_FALSE(r.p().increaceSpeed);
    EXPECT_EQ(r.ride().get<BoxCollider>()->size, (Vec2{2, 1}));
    r.run(1);
    EXPECT_NEAR(r.cam().offset.x, 2.22f, 1e-5f);
    r.p().isbreak = false;

    // Held before the brake, released during it: the release is lost.
    r.p().btn_click_tak2();
    r.p()._break();
    r.p().btn_relise_tak2();
    EXPECT_TRUE(r.p().increaceSpeed);
    r.p().isbreak = false;

    r.p().isfall = true;
    r.p().btn_relise_tak2();
    EXPECT_TRUE(r.p().increaceSpeed);
    r.p()._break();  // no brake after a fall
    EXPECT_FALSE(r.p().isbreak);
}

// A tiny rider controller: riding, and a brake state of 0.5 s carrying state_break.
json brake_controller() {
    return json::parse(R"({
      "format": 1,
      "parameters": [
        {"name": "tak1", "type": "bool"}, {"name": "tak2", "type": "bool"},
        {"name": "tak3", "type": "bool"}, {"name": "damage", "type": "bool"},
        {"name": "break", "type": "trigger"}, {"name": "fall", "type": "trigger"}
      ],
      "default_state": "ride",
      "states": [
        {"name": "ride"},
        {"name": "brake", "clip": {"frames": ["a", "b", "c", "d", "e"], "frame_duration": 0.1,
                                   "loop": false},
         "behaviours": ["state_break"]},
        {"name": "fall"}
      ],
      "transitions": [
        {"from": "any", "to": "brake", "conditions": [{"parameter": "break"}]},
        {"from": "brake", "to": "ride", "exit_time": true},
        {"from": "any", "to": "fall", "conditions": [{"parameter": "fall"}]}
      ]
    })");
}

TEST(Rider, BrakeStateHoldsTheSpeedAtTwoWhileItPlays) {
    RoadSetup s;
    s.controller = brake_controller();
    Road r(s);
    r.step();
    r.p().btn_click_tak2();  // held through the brake: still no speed-up while braking
    r.run(0.5f);
    float before = r.p().normal_speed;
    r.p()._break();
    r.step();
    EXPECT_EQ(r.ride().get<Animator>()->current_state(), "brake");
    EXPECT_FLOAT_EQ(r.p().normal_speed, zulan::state_break::kBrakeSpeed);
    float x0 = r.ride().position().x;
    r.run(0.3f);
    EXPECT_FLOAT_EQ(r.p().normal_speed, 2);
    EXPECT_NEAR(r.ride().position().x - x0, 2 * 0.3f, 0.05f);
    EXPECT_TRUE(r.p().isbreak);
    ASSERT_TRUE(
        r.h().step_until([&] { return r.ride().get<Animator>()->current_state() == "ride"; }, 30));
    // Given back what it had when the brake began (that frame's wheelie step included).
    EXPECT_FALSE(r.p().isbreak);
    EXPECT_NEAR(r.p().normal_speed, before + 4 * kDt, 1e-4f);
}

TEST(Rider, FallenRiderNeitherMovesNorSteers) {
    Road r;
    r.step();
    r.p().isfall = true;
    Vec2 at = r.ride().position();
    r.swipe(30);
    r.key("Up");
    r.run(1);
    EXPECT_EQ(r.ride().position(), at);
    EXPECT_EQ(r.p().indexWaypoint, 0);
}

TEST(RiderCamera, FollowsTheRidersXAndKeepsItsHeightUnlessToldOtherwise) {
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        RoadSetup s;
        s.vertical_follow = vertical;
        Road r(s);
        r.camera().set_position({0, 1.5f}, -10);
        r.step();
        r.swipe(30);
        r.run(1);
        Vec2 cam = r.camera().position();
        EXPECT_NEAR(cam.x, r.ride().position().x + r.cam().offset.x, 1e-4f);
        EXPECT_FLOAT_EQ(cam.y, vertical ? kLaneY[1] : 1.5f);
        EXPECT_FLOAT_EQ(r.camera().z(), -10);
    }
}

TEST(RiderCamera, DepthOffsetAddsUpEveryFrameAndNoPlayerLeavesItStill) {
    Road r;
    r.step();
    auto& c = r.cam();
    r.p().set_enabled(false);  // keep the rider from easing the offset back
    c.offset = {2, 0, 0.5f};
    r.step(4);
    EXPECT_FLOAT_EQ(r.camera().z(), -10 + 4 * 0.5f);
    r.ride().set_active(false);
    Vec2 at = r.camera().position();
    r.step(3);
    EXPECT_EQ(r.camera().position(), at);
    EXPECT_FALSE(c.player);
}

}  // namespace
