// What is drawn between physics steps: objects moved in steps (behaviours' fixed_update, dynamic
// bodies) are drawn between their last two stepped poses, and a camera following them in update
// is drawn with the same lag, so at 60 frames a second their screen positions advance every
// frame although the 50 steps a second leave one frame in six without a step. Game logic keeps
// the stepped poses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/render/camera.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"

using namespace zl;

namespace {

// Moves its object forward and turns it in every physics step, as the story rider does.
class StepMover : public Behaviour {
  public:
    float speed = 6;    // units per second
    float turn = 30;    // degrees per second
    float hop_at = -1;  // x past which one step jumps the object 10 units ahead
    void fixed_update() override {
        float dt = world().time().delta();
        object().translate({speed * dt, 0});
        object().rotate(turn * dt);
        if (hop_at >= 0 && object().position().x > hop_at) {
            object().translate({10, 0});
            hop_at = -1;
        }
    }
    static void describe(Describe<StepMover>& d) { d.field("speed", &StepMover::speed); }
};

// Follows a target in update, as the ride camera does.
class UpdateFollower : public Behaviour {
  public:
    Ref<GameObject> target;
    void update() override {
        GameObject* t = target.get();
        if (!t) return;
        object().set_position({t->position().x + 2, 0});
        object().draw_with(t, {1, 0});
    }
    static void describe(Describe<UpdateFollower>&) {}
};

void register_types() {
    auto& r = Registry::global();
    if (r.find("test_step_mover")) return;
    r.add<StepMover>("test_step_mover");
    r.add<UpdateFollower>("test_update_follower");
}

struct Sample {
    float stepped, drawn;
};

// Per-frame advances of a series.
std::vector<float> advances(const std::vector<float>& xs) {
    std::vector<float> d;
    for (size_t i = 1; i < xs.size(); ++i) d.push_back(xs[i] - xs[i - 1]);
    return d;
}

struct StepInterpolation : ::testing::Test {
    testkit::Harness h{{}};
    GameObject* rider = nullptr;
    GameObject* wheel = nullptr;
    GameObject* cam = nullptr;
    StepMover* mover = nullptr;
    void SetUp() override {
        register_types();
        h.content().add_scene("empty", {{"format", 1}, {"objects", json::array()}});
        ASSERT_TRUE(h.load("empty"));
        World& w = h.world();
        rider = &w.create("rider");
        mover = &rider->add<StepMover>();
        wheel = &w.create("wheel", rider);
        wheel->set_local_position({1, 0});
        cam = &w.create("camera");
        cam->add<Camera>();
        cam->add<UpdateFollower>().target = rider->ref();
        h.step(3);  // started and moving
    }
};

TEST_F(StepInterpolation, DrawnPosesAdvanceEveryFrameWhileSteppedPosesWait) {
    std::vector<float> stepped, drawn, wheel_drawn, cam_drawn, screen_x, turn;
    for (int i = 0; i < 60; ++i) {
        h.step(1, 1.0f / 60);
        float a = h.world().draw_alpha();
        stepped.push_back(rider->position().x);
        drawn.push_back(rider->drawn_position(a).x);
        wheel_drawn.push_back(wheel->drawn_position(a).x);
        cam_drawn.push_back(cam->drawn_position(a).x);
        screen_x.push_back(rider->drawn_position(a).x - cam->drawn_position(a).x);
        turn.push_back(rider->drawn_rotation(a));
    }
    // The premise: 50 steps a second leave some frames without a step.
    int stalls = 0;
    for (float d : advances(stepped)) stalls += d == 0;
    EXPECT_GE(stalls, 9);

    const float per_frame = 6.0f / 60;
    for (auto* series : {&drawn, &cam_drawn}) {
        for (float d : advances(*series)) EXPECT_NEAR(d, per_frame, 1e-3f);
    }
    // The wheel turns with its parent about the parent's origin: it advances every frame too.
    for (float d : advances(wheel_drawn)) EXPECT_GT(d, 0.5f * per_frame);
    for (float d : advances(turn)) EXPECT_NEAR(d, 30.0f / 60, 1e-3f);
    // The camera carries the rider's lag: the rider holds still on the screen.
    for (float x : screen_x) EXPECT_NEAR(x, screen_x.front(), 1e-3f);
    // Drawn poses trail the stepped ones by less than one step.
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_LE(drawn[i], stepped[i] + 1e-5f);
        EXPECT_GE(drawn[i], stepped[i] - 6.0f * 0.02f - 1e-5f);
    }
}

TEST_F(StepInterpolation, HopsAndPausesAreNotSlid) {
    // A step that carries the object 10 units is drawn at its new place at once.
    mover->hop_at = rider->position().x + 0.5f;
    float before = rider->position().x;
    h.step_until([&] { return rider->position().x > before + 10; }, 30);
    float a = h.world().draw_alpha();
    EXPECT_GT(rider->drawn_position(a).x, before + 10);

    // An object that stops is drawn where it stands after the next step.
    mover->set_enabled(false);
    h.step(3);
    a = h.world().draw_alpha();
    EXPECT_FLOAT_EQ(rider->drawn_position(a).x, rider->position().x);
    EXPECT_FLOAT_EQ(cam->drawn_position(a).x, cam->position().x);

    // Paused: the picture holds still.
    mover->set_enabled(true);
    h.step(5);
    h.world().time().time_scale = 0;
    a = h.world().draw_alpha();
    float held = rider->drawn_position(a).x;
    h.step(4);
    EXPECT_FLOAT_EQ(rider->drawn_position(h.world().draw_alpha()).x, held);
}

// A dynamic body falling under gravity: drawn lower on every frame.
TEST(StepInterpolationBodies, DynamicBodyIsDrawnLowerEveryFrame) {
    testkit::Harness h{{}};
    h.content().add_scene(
        "drop", {{"format", 1},
                 {"objects", json::array({{{"name", "ball"},
                                           {"position", {0, 10}},
                                           {"components", json::array({{{"type", "Rigidbody"}},
                                                                       {{"type", "CircleCollider"},
                                                                        {"radius", 0.5}}})}}})}});
    ASSERT_TRUE(h.load("drop"));
    GameObject* ball = h.find("ball");
    ASSERT_NE(ball, nullptr);
    h.step(6);
    float last = ball->drawn_position(h.world().draw_alpha()).y;
    int stalls = 0;
    float last_stepped = ball->position().y;
    for (int i = 0; i < 30; ++i) {
        h.step(1, 1.0f / 60);
        float y = ball->drawn_position(h.world().draw_alpha()).y;
        EXPECT_LT(y, last) << "frame " << i;
        last = y;
        stalls += ball->position().y == last_stepped;
        last_stepped = ball->position().y;
    }
    EXPECT_GE(stalls, 4);
}

// The story ride at 60 frames a second: the road under the rider moves on every frame.
TEST(StepInterpolationRide, RoadScrollsEveryFrameUnderTheRider) {
    zulan::register_game_types(Registry::global());
    testkit::Harness h;
    ASSERT_TRUE(h.load("ride_1"));
    h.step(120);
    GameObject* rider = h.world().find_with_tag("Player", false);
    ASSERT_NE(rider, nullptr);
    Camera* cam = Camera::main(h.world());
    ASSERT_NE(cam, nullptr);
    std::vector<float> cam_x, rider_screen;
    for (int i = 0; i < 60; ++i) {
        h.step(1, 1.0f / 60);
        float a = h.world().draw_alpha();
        cam_x.push_back(cam->object().drawn_position(a).x);
        rider_screen.push_back(rider->drawn_position(a).x - cam_x.back());
    }
    std::vector<float> d = advances(cam_x);
    float lo = *std::min_element(d.begin(), d.end()), hi = *std::max_element(d.begin(), d.end());
    EXPECT_GT(lo, 0) << "a frame without forward motion";
    EXPECT_LT(hi, 1.5f * lo) << "uneven motion between frames";
    float screen_lo = *std::min_element(rider_screen.begin(), rider_screen.end());
    float screen_hi = *std::max_element(rider_screen.begin(), rider_screen.end());
    EXPECT_LT(screen_hi - screen_lo, 0.05f) << "the rider wobbles on the screen";
}

}  // namespace
