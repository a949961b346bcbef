// Physics as the game's scenes use it: components from scene data, contacts reaching behaviours.
#include <gtest/gtest.h>

#include "engine/physics/physics_scene.hpp"
#include "engine/testing/harness.hpp"
#include "tests/support/probe.hpp"

using namespace zl;
using zl::test_support::Probe;

namespace {

json scene_of(json objects) {
    return {{"format", 1}, {"objects", std::move(objects)}};
}

struct PhysicsComponents : ::testing::Test {
    testkit::Harness h{{}};
    void SetUp() override {
        // Scenes here name the component type "test_probe", so it has to be registered before any
        // of them is loaded.
        test_support::register_probe_types();
        h.content().settings().tags = {"Untagged", "Player", "car", "ground"};
    }
};

// The rider and a car: kinematic bodies moved only through their transforms, the rider's box a
// trigger, as on the story road.
json story_object(const std::string& name, const std::string& tag, float x, bool trigger,
                  bool probe_enabled = true, bool collider_first = false) {
    json body = {{"type", "Rigidbody"}, {"body_type", "kinematic"}};
    json box = {{"type", "BoxCollider"}, {"size", {2, 1}}, {"is_trigger", trigger}};
    // The order in this array is the order in which the scene lists the components; collider_first
    // swaps body and collider, and the probe stays last.
    json parts = collider_first ? json::array({box, body}) : json::array({body, box});
    parts.push_back({{"type", "test_probe"}, {"enabled", probe_enabled}});
    return {{"name", name}, {"tag", tag}, {"position", {x, 0}}, {"components", parts}};
}

// The rider's collider alone is a trigger, yet both probes must hear of the meeting, each with the
// other's tag.
TEST_F(PhysicsComponents, ObjectsMovedByTheirTransformsMeetThroughATrigger) {
    h.content().add_scene("road", scene_of(json::array({story_object("rider", "Player", 0, true),
                                                        story_object("car", "car", 10, false)})));
    ASSERT_TRUE(h.load("road"));
    GameObject* rider = h.find("rider");
    auto* rp = rider->get<Probe>();
    auto* cp = h.find("car")->get<Probe>();
    // Stops at the first contact, so the rider's position afterwards is the place where they met.
    // The limit of 120 steps, or 12 m, ends the loop if no contact is ever reported.
    for (int i = 0; i < 120 && rp->triggers == 0; ++i) {
        rider->translate({0.1f, 0});
        h.step();
    }
    EXPECT_EQ(rp->triggers, 1);
    EXPECT_EQ(rp->last_other_tag, "car");
    EXPECT_EQ(cp->triggers, 1);
    EXPECT_EQ(cp->last_other_tag, "Player");
    // Both boxes are 2 wide, so with the car at 10 they touch when the rider's centre reaches 10 -
    // 1 - 1 = 8. The bounds allow for the 0.1 m steps and for contact being noticed slightly early
    // or late.
    EXPECT_GT(rider->position().x, 7.5f);
    EXPECT_LT(rider->position().x, 8.2f);
    h.step(10);
    EXPECT_EQ(rp->triggers, 1);  // begins once while they overlap
}

// Scene data lists components in any order; a collider listed before its body must still make
// one shape, or every contact arrives twice (a spawner would spawn each wave twice).
TEST_F(PhysicsComponents, ContactsBeginOnceWhicheverOfBodyAndColliderComesFirst) {
    for (bool rider_first : {false, true})
        for (bool car_first : {false, true}) {
            SCOPED_TRACE(testing::Message() << "rider collider first " << rider_first
                                            << ", car collider first " << car_first);
            h.content().add_scene(
                "road",
                scene_of(json::array({story_object("rider", "Player", 0, true, true, rider_first),
                                      story_object("car", "car", 3, true, true, car_first)})));
            ASSERT_TRUE(h.load("road"));
            GameObject* rider = h.find("rider");
            auto* rp = rider->get<Probe>();
            auto* cp = h.find("car")->get<Probe>();
            // With the car at 3 the boxes touch once the rider reaches x = 1, after about ten
            // steps. The rider stops at 3, still overlapping, so exactly one begin is due on each
            // side and a second would mean a doubled shape.
            for (int i = 0; i < 30; ++i) {
                rider->translate({0.1f, 0});
                h.step();
            }
            EXPECT_EQ(rp->triggers, 1);
            EXPECT_EQ(cp->triggers, 1);
        }
}

// The boxes are 2 wide and their centres 0.5 apart, so they overlap from the start and nothing has
// to move. Zero updates shows that the probe really was disabled while it counted the trigger.
TEST_F(PhysicsComponents, ADisabledBehaviourStillHearsContacts) {
    h.content().add_scene("road",
                          scene_of(json::array({story_object("rider", "Player", 0, true, false),
                                                story_object("car", "car", 0.5f, false)})));
    ASSERT_TRUE(h.load("road"));
    h.step(3);
    auto* rp = h.find("rider")->get<Probe>();
    EXPECT_FALSE(rp->enabled());
    EXPECT_EQ(rp->triggers, 1);
    EXPECT_EQ(rp->updates, 0);
}

TEST_F(PhysicsComponents, AFallingBoxReportsACollisionWithRelativeVelocity) {
    // The ground has a collider but no Rigidbody, and still has to stop the falling box.
    json ground = {
        {"name", "ground"},
        {"tag", "ground"},
        {"components", json::array({{{"type", "EdgeCollider"}, {"points", {{-20, 0}, {20, 0}}}}})}};
    json box = {{"name", "box"},
                {"position", {0, 5}},
                {"components", json::array({{{"type", "Rigidbody"}},
                                            {{"type", "BoxCollider"}, {"size", {1, 1}}},
                                            {{"type", "test_probe"}}})}};
    h.content().add_scene("drop", scene_of(json::array({ground, box})));
    ASSERT_TRUE(h.load("drop"));
    auto* p = h.find("box")->get<Probe>();
    h.step(120);
    // Exactly one begin over the whole fall and rest, so a box that bounced clear and landed again
    // would fail here.
    EXPECT_EQ(p->collisions, 1);
    EXPECT_EQ(p->last_other_tag, "ground");
    // Seen from the box, the ground comes up at it at about sqrt(2 g h) = 9.3 m/s.
    EXPECT_GT(p->last_relative_velocity.y, 8.0f);
    // At rest the centre lies half the box's height above the ground: 1 / 2 = 0.5.
    EXPECT_NEAR(h.find("box")->position().y, 0.5f, 0.05f);
}

// Chassis and two wheels from scene data, the wheels held by motorised wheel joints.
json bike(float motor_speed) {
    auto wheel = [](const std::string& n, float x) {
        return json{
            {"name", n},
            {"position", {x, 1.4}},
            {"layer", "Default"},
            {"components",
             json::array({{{"type", "Rigidbody"}},
                          {{"type", "CircleCollider"}, {"radius", 0.4}, {"friction", 1.0}}})}};
    };
    // The anchor is relative to the chassis and has to meet the wheel's centre: 1.8 - 0.4 = 1.4,
    // the height at which the wheels are placed, with the same x of -0.7 or 0.7. When moving a
    // wheel or the chassis, change the anchor too.
    auto joint = [&](const std::string& wheel_path, float x) {
        return json{{"type", "WheelJoint"},       {"connected_body", wheel_path},
                    {"anchor", {x, -0.4}},        {"use_motor", true},
                    {"motor_speed", motor_speed}, {"max_motor_torque", 200}};
    };
    json chassis = {{"name", "chassis"},
                    {"position", {0, 1.8}},
                    {"components", json::array({{{"type", "Rigidbody"}},
                                                {{"type", "BoxCollider"}, {"size", {1.6, 0.4}}},
                                                joint("wheel_back", -0.7f),
                                                joint("wheel_front", 0.7f)})}};
    json ground_pts = json::array();
    // One point per metre from -10 to 60, on waves 0.15 high. They run left to right, the opposite
    // of the chain given straight to add_edge_chain in the bike test, and the bike must still ride
    // on top.
    for (int i = -10; i <= 60; ++i) ground_pts.push_back({float(i), 0.15f * std::sin(i * 0.5f)});
    json ground = {
        {"name", "ground"},
        {"components", json::array({{{"type", "EdgeCollider"}, {"points", ground_pts}}})}};
    // The chassis comes before its wheels in the list, so its joints name objects that appear
    // later; connected_body has to work in that order.
    return scene_of(
        json::array({ground, chassis, wheel("wheel_back", -0.7f), wheel("wheel_front", 0.7f)}));
}

TEST_F(PhysicsComponents, ATwoWheelBikeOnMotorsDrivesAlongAChainGround) {
    h.content().add_scene("bike", bike(-720));  // negative: clockwise, forward along +x
    ASSERT_TRUE(h.load("bike"));
    GameObject* chassis = h.find("chassis");
    float x0 = chassis->position().x;
    h.step(180);
    float x1 = chassis->position().x;
    // 720 degrees a second is two turns, and on a 0.4 m wheel that makes 2 * 2 * pi * 0.4 = 5.0
    // m/s at most without slip.
    EXPECT_GT(x1 - x0, 5.0f);
    EXPECT_GT(chassis->position().y, 0.3f);  // on the ground, not through it
    // The motor switched to reverse brings it back.
    for (auto* j : chassis->get_all<WheelJoint>()) j->set_motor(true, 720, 200);
    h.step(240);
    EXPECT_LT(chassis->position().x, x1);
}

TEST_F(PhysicsComponents, RayCastsHonourLayerMasks) {
    h.content().settings().physics_layers = {"Default", "ground", "bike"};
    // One row and one column for each of the three layers, all set to collide; the size must
    // follow physics_layers.
    h.content().settings().collides.assign(3, std::vector<bool>(3, true));
    // Comes after the settings change and before the scene is loaded, so that the bodies are made
    // with the new layers in force.
    h.world().physics().reset();
    json ground = {{"name", "ground"},
                   {"layer", "ground"},
                   {"position", {0, -2}},
                   {"components", json::array({{{"type", "BoxCollider"}, {"size", {10, 1}}}})}};
    json crate = {{"name", "crate"},
                  {"position", {0, 0}},
                  {"components", json::array({{{"type", "BoxCollider"}, {"size", {1, 1}}}})}};
    h.content().add_scene("ray", scene_of(json::array({ground, crate})));
    ASSERT_TRUE(h.load("ray"));
    h.step();
    auto& ps = h.world().physics();
    // Without a mask the nearest hit wins: the crate's top at y = 0.5 lies above the ground's top
    // at -1.5.
    auto any = ps.raycast({0, 5}, {0, -1}, 20);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->collider->object().name, "crate");
    // The crate names no layer, so a mask of "ground" alone lets the ray pass through it to the
    // box below.
    auto only_ground = ps.raycast({0, 5}, {0, -1}, 20, ps.layer_mask({"ground"}));
    ASSERT_TRUE(only_ground);
    EXPECT_EQ(only_ground->collider->object().name, "ground");
    // From y = 5 down to the ground's top at -2 + 0.5 = -1.5 is 6.5.
    EXPECT_NEAR(only_ground->distance, 6.5f, 1e-3);
    // The layer exists but holds no object, so the ray finds nothing although it crosses both
    // boxes.
    EXPECT_FALSE(ps.raycast({0, 5}, {0, -1}, 20, ps.layer_mask({"bike"})));
}

}  // namespace

namespace {

// Fields set by hand after the body exists reach it before the next physics step.
TEST_F(PhysicsComponents, BodyTypeAndGravitySetAsFieldsTakeEffect) {
    GameObject& o = h.world().create("crate");
    auto& rb = o.add<Rigidbody>();  // created dynamic at once
    o.add<BoxCollider>();
    // A plain field write with no call to announce it; if it did not reach the body, the crate
    // would fall during the next 30 steps.
    rb.body_type = RigidbodyType::Kinematic;
    h.step(30);
    EXPECT_FLOAT_EQ(o.position().y, 0);  // kinematic: gravity does not pull it
    rb.body_type = RigidbodyType::Dynamic;
    // Both fields change before the next step, so the body turns dynamic without a single step of
    // gravity; the exact 0 below depends on that.
    rb.gravity_scale = 0;
    h.step(30);
    EXPECT_FLOAT_EQ(o.position().y, 0);
    // The body has hung motionless for 30 steps by now, and the new scale has to set it moving
    // again.
    rb.gravity_scale = 1;
    h.step(30);
    EXPECT_LT(o.position().y, -0.5f);
}

}  // namespace
