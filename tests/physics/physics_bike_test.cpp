/*
 * Builds a two-wheeled bike on a long chain ground and checks that it drives, reverses, settles on
 * its springs and repeats exactly. BikeScene makes the whole world in its constructor, and the
 * tests step it and read positions, speeds and contacts through the ids it keeps. The rear wheel's
 * joint carries the motor, and set_motor on that joint turns the bike round or lets it roll.
 * record_run adds boxes and a moving trigger to the same scene and writes the state after each
 * step as bytes, which the determinism test compares between two fresh worlds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/physics/physics_world.hpp"
#include "tests/physics/physics_test_util.hpp"

using namespace zl;
using namespace zl::phys;
using namespace zl::phys::test;

namespace {

// Two circle wheels on sprung wheel joints under a box chassis, riding a long edge chain.
struct BikeScene {
    PhysicsWorld w{{0, -9.8f}};
    BodyId ground, chassis, rear, front;
    JointId rear_joint, front_joint;
    ShapeId ground_shape;

    // Counter-clockwise is positive, so forward (+x) on the ground is a negative wheel speed.
    static constexpr float kForwardDeg = -1080;  // three turns a second
    static constexpr float kTorque = 40;         // N*m

    BikeScene() {
        ground = w.create_body(BodyType::Static, {0, 0});
        // Right to left, so the solid side faces up; a gentle bump on the way.
        Vec2 pts[] = {{200, 0}, {44, 0}, {42, 0.3f}, {40, 0}, {-30, 0}};
        ShapeParams gp;
        gp.friction = 0.9f;
        ground_shape = w.add_edge_chain(ground, pts, gp);

        chassis = w.create_body(BodyType::Dynamic, {0, 0.9f});
        ShapeParams cp;
        cp.density = 50;
        w.add_box(chassis, {1.6f, 0.3f}, {}, 0, cp);
        ShapeParams wp;
        wp.density = 10;
        wp.friction = 1.0f;
        // The wheel centres start at a height equal to their radius, 0.35, so the wheels rest on
        // the ground at y = 0 from the first step.
        rear = w.create_body(BodyType::Dynamic, {-0.7f, 0.35f});
        front = w.create_body(BodyType::Dynamic, {0.7f, 0.35f});
        w.add_circle(rear, 0.35f, {}, wp);
        w.add_circle(front, 0.35f, {}, wp);
        WheelParams drive;
        drive.motor = true;
        drive.speed_deg_per_sec = kForwardDeg;
        drive.max_torque = kTorque;
        drive.frequency_hz = 5;
        drive.damping_ratio = 0.7f;
        // The anchor is the wheel's own centre, so the wheel body must already be in place. The
        // axis {0, 1} is the line along which the spring lets the wheel move.
        rear_joint = w.add_wheel_joint(chassis, rear, w.position(rear), {0, 1}, drive);
        WheelParams free_wheel;
        free_wheel.frequency_hz = 5;
        front_joint = w.add_wheel_joint(chassis, front, w.position(front), {0, 1}, free_wheel);
    }
};

}  // namespace

TEST(PhysicsBike, DrivesForwardAlongChainThenReversesWhenMotorFlips) {
    BikeScene s;
    ASSERT_TRUE(s.w.alive(s.rear_joint) && s.w.alive(s.front_joint));
    float start_x = s.w.position(s.chassis).x;
    run(s.w, 180);
    float forward_x = s.w.position(s.chassis).x;
    EXPECT_GT(forward_x - start_x, 5.0f) << "three seconds of driving";
    // Three turns a second on a 0.35 m wheel make 3 * 2 * pi * 0.35 = 6.6 m/s without slip, so 3
    // m/s leaves room for slip and getting up to speed.
    EXPECT_GT(s.w.linear_velocity(s.chassis).x, 3.0f);
    EXPECT_NEAR(s.w.joint_speed(s.rear_joint), BikeScene::kForwardDeg, 100.0f);
    EXPECT_GT(s.w.position(s.chassis).y, 0.4f) << "still riding on top of the ground";

    s.w.set_motor(s.rear_joint, true, -BikeScene::kForwardDeg, BikeScene::kTorque);
    run(s.w, 240);
    EXPECT_LT(s.w.linear_velocity(s.chassis).x, -2.0f) << "reversing";
    // Rolling on forward at even 3 m/s for these four seconds would add 12 m, so the 6 m margin
    // still tells a reversed bike from one that kept going.
    EXPECT_LT(s.w.position(s.chassis).x, forward_x + 6.0f);
    EXPECT_NEAR(s.w.joint_speed(s.rear_joint), -BikeScene::kForwardDeg, 100.0f);
    EXPECT_GT(s.w.position(s.chassis).y, 0.4f);
}

TEST(PhysicsBike, WheelsTouchTheGroundAndBikeSettlesOnSuspension) {
    BikeScene s;
    auto events = run(s.w, 30);
    int wheel_begins = 0;
    for (const ContactEvent& e : events)
        if (e.begin && (e.a == s.ground_shape || e.b == s.ground_shape)) ++wheel_begins;
    // One begin for each wheel and no more: a wheel that bounced and landed again, or a chassis
    // that hit the ground, would raise the count.
    EXPECT_EQ(wheel_begins, 2);
    // With the motor off and no torque the rear wheel turns freely, and the next two seconds let
    // the springs come to rest.
    s.w.set_motor(s.rear_joint, false, 0, 0);
    run(s.w, 120);
    EXPECT_NEAR(s.w.position(s.rear).y, 0.35f, 0.03f);
    EXPECT_NEAR(s.w.angle(s.chassis), 0.0f, 2.0f);
}

namespace {

// Everything a run produced, as raw bytes, so two runs compare bit for bit.
std::vector<unsigned char> record_run() {
    BikeScene s;
    BodyId stack[4];
    for (int i = 0; i < 4; ++i) {
        // Each box starts 0.1 further right and turned 3 more than the one below, so the stack is
        // uneven from the start. It stands ahead of the bike, around x = 6.
        stack[i] = s.w.create_body(BodyType::Dynamic, {6.0f + 0.1f * i, 0.5f + 1.01f * i}, 3 * i);
        s.w.add_box(stack[i], {0.8f, 0.8f}, {}, 0, {});
    }
    BodyId zone = s.w.create_body(BodyType::Kinematic, {-5, 1});
    ShapeParams trig;
    trig.trigger = true;
    s.w.add_box(zone, {2, 2}, {}, 0, trig);
    std::vector<unsigned char> bytes;
    // Copies the bytes as they lie in memory, padding included. Pass single fields, not a whole
    // ContactEvent: any padding in it could differ between two equal runs.
    auto put = [&](const auto& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(v));
    };
    for (int step = 0; step < 400; ++step) {
        if (step == 200) s.w.set_motor(s.rear_joint, true, 720, BikeScene::kTorque);
        // The trigger moves 0.05 a step, from x = -5 to 14.95 at step 399, sweeping across the
        // places where the bike and the stack start.
        s.w.set_position(zone, {-5.0f + 0.05f * step, 1});
        s.w.step(kDt);
        for (BodyId b : {s.chassis, s.rear, s.front, stack[0], stack[1], stack[2], stack[3]}) {
            put(s.w.position(b));
            put(s.w.angle(b));
            put(s.w.linear_velocity(b));
        }
        for (const ContactEvent& e : s.w.take_contacts()) {
            put(e.a);
            put(e.b);
            put(e.begin);
            put(e.relative_velocity);
            put(e.point);
        }
    }
    return bytes;
}

}  // namespace

TEST(PhysicsDeterminism, SameSceneTwiceGivesBitIdenticalRuns) {
    std::vector<unsigned char> first = record_run();
    std::vector<unsigned char> second = record_run();
    // A differing number of contacts gives differing lengths. This must stop the test, since
    // memcmp below reads first.size() bytes from both buffers.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size()), 0);
}
