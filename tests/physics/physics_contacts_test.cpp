/*
 * Steps a PhysicsWorld and checks which contact events come out of it, when, and what they carry.
 * A test sets up bodies and shapes, advances with run() or step(), and matches events to shapes by
 * id in either order. Taking the contacts empties the queue, so the counts after a change cover
 * just what came since. Pairs with a dynamic body come from Box2D, while triggers between
 * non-dynamic bodies are tracked by the world itself, and both must report alike. Two
 * parameterised suites run tables of such pairs; the single tests cover layers, sleep, disabling,
 * switching and destruction.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/physics/physics_world.hpp"
#include "tests/physics/physics_test_util.hpp"

using namespace zl;
using namespace zl::phys;
using namespace zl::phys::test;

namespace {

ShapeParams solid(uint64_t user = 0, int layer = 0) {
    ShapeParams p;
    p.user = user;
    p.layer = layer;
    return p;
}
ShapeParams trigger(uint64_t user = 0, int layer = 0) {
    ShapeParams p = solid(user, layer);
    p.trigger = true;
    return p;
}

// A 20 m wide static slab whose top is at y = 0.
struct Ground {
    BodyId body;
    ShapeId shape;
    // The centre at -0.5 plus half the 1 m height puts the top at 0. The body's user value 10
    // differs from the shape's 100, so a test can tell which of the two an event carries.
    Ground(PhysicsWorld& w, ShapeParams p = solid(100)) {
        body = w.create_body(BodyType::Static, {0, -0.5f}, 0, 10);
        shape = w.add_box(body, {20, 1}, {}, 0, p);
    }
};

}  // namespace

TEST(PhysicsContacts, FallingBoxReportsOneBeginWithImpactVelocity) {
    PhysicsWorld w({0, -10});
    Ground ground(w);
    // The underside starts at 4.5 - 0.5 = 4 m, so the box lands after about 0.9 s, and 120 steps
    // leave it another second to settle without losing contact.
    BodyId box = w.create_body(BodyType::Dynamic, {0, 4.5f}, 0, 20);
    ShapeId box_shape = w.add_box(box, {1, 1}, {}, 0, solid(200));

    auto events = run(w, 120);
    ASSERT_EQ(count(events, box_shape, ground.shape, true), 1);
    EXPECT_EQ(count(events, box_shape, ground.shape, false), 0);  // it comes to rest
    auto it = std::find_if(events.begin(), events.end(), [](auto& e) { return e.begin; });
    ContactEvent e = *it;
    if (e.a != box_shape) {  // orient so that a is the falling box
        std::swap(e.a, e.b);
        std::swap(e.user_a, e.user_b);
        std::swap(e.body_a, e.body_b);
        std::swap(e.body_user_a, e.body_user_b);
        // The velocity is that of a minus that of b, so swapping the two flips its sign.
        e.relative_velocity = -e.relative_velocity;
    }
    EXPECT_FALSE(e.trigger);
    EXPECT_EQ(e.user_a, 200u);
    EXPECT_EQ(e.user_b, 100u);
    EXPECT_EQ(e.body_a, box);
    EXPECT_EQ(e.body_user_a, 20u);
    EXPECT_EQ(e.body_user_b, 10u);
    // Dropped from 4 m of clearance: sqrt(2 g h) ~ 8.9 m/s downwards at impact.
    EXPECT_NEAR(e.relative_velocity.y, -8.9f, 0.6f);
    EXPECT_NEAR(e.relative_velocity.x, 0.0f, 0.01f);
    ASSERT_TRUE(e.has_point);
    EXPECT_NEAR(e.point.y, 0.0f, 0.1f);
    EXPECT_NEAR(w.position(box).y, 0.5f, 0.05f);
}

TEST(PhysicsContacts, TriggerOnDynamicBodyPassesThroughStaticBoxWithBeginAndEnd) {
    PhysicsWorld w({0, -10});
    Ground ground(w);
    BodyId ball = w.create_body(BodyType::Dynamic, {0, 3}, 0, 1);
    ShapeId sensor = w.add_circle(ball, 0.3f, {}, trigger(7));

    // 90 steps are 1.5 s, about 11 m of free fall, so the ball both enters the slab (y from 0 down
    // to -1) and leaves it below.
    auto events = run(w, 90);
    ASSERT_EQ(count(events, sensor, ground.shape, true), 1);
    EXPECT_EQ(count(events, sensor, ground.shape, false), 1);
    EXPECT_LT(w.position(ball).y, -1.5f);  // a trigger pushes nothing
    for (const ContactEvent& e : events) {
        EXPECT_TRUE(e.trigger);
        EXPECT_FALSE(e.has_point);  // sensors carry no manifold
        // Body velocities: the ball falls, the ground stands still.
        float ball_vy = e.a == sensor ? e.relative_velocity.y : -e.relative_velocity.y;
        // The ball touches the slab after falling 3 - 0.3 = 2.7 m, at about 7.3 m/s, and is faster
        // still when it leaves, so the bound holds for the begin and the end.
        EXPECT_LT(ball_vy, -3.0f);
    }
}

// Box2D pairs nothing unless one body is dynamic; triggers on bodies moved by their transforms
// must still see each other. Each case teleports b onto a, waits, and teleports it away.
struct NonDynamicCase {
    const char* name;
    BodyType type_a;
    bool trigger_a;
    BodyType type_b;
    bool trigger_b;
    int expected;  // begins while overlapping (and as many ends after)
};

class PhysicsTeleportPairs : public testing::TestWithParam<NonDynamicCase> {};

// One expected number serves for begins and ends, so a row with 0 demands silence through the same
// moves. The events are taken one step after each teleport, which makes a late report a failure.
TEST_P(PhysicsTeleportPairs, BeginOnceWhileOverlappingAndEndAfter) {
    const NonDynamicCase& c = GetParam();
    PhysicsWorld w({0, -10});
    BodyId a = w.create_body(c.type_a, {0, 0});
    BodyId b = w.create_body(c.type_b, {5, 0});
    // Under gravity the body would fall away during the steps in which the overlap must hold.
    if (c.type_b == BodyType::Dynamic) w.set_gravity_scale(b, 0);
    ShapeParams pa = c.trigger_a ? trigger(1) : solid(1);
    ShapeParams pb = c.trigger_b ? trigger(2) : solid(2);
    ShapeId sa = w.add_box(a, {1, 1}, {}, 0, pa);
    ShapeId sb = w.add_circle(b, 0.4f, {}, pb);

    EXPECT_TRUE(run(w, 5).empty());
    w.set_position(b, {0.3f, 0.2f});
    w.step(kDt);
    auto first = w.take_contacts();
    EXPECT_EQ(count(first, sa, sb, true), c.expected) << "begin at the very next step";
    auto staying = run(w, 20);
    EXPECT_EQ(count(staying, sa, sb, true), 0);
    EXPECT_EQ(count(staying, sa, sb, false), 0);
    w.set_position(b, {5, 0});
    w.step(kDt);
    auto left = w.take_contacts();
    EXPECT_EQ(count(left, sa, sb, false), c.expected);
    EXPECT_TRUE(run(w, 5).empty());
    for (const ContactEvent& e : first) EXPECT_TRUE(e.trigger);
}

// The rows with 0 are two static bodies, which are not paired even with a trigger, and two
// kinematic solids, where neither a trigger nor a dynamic body gives a reason to report. The last
// row has a dynamic body, so a pair that Box2D finds is held to the same timing as the tracked
// ones. The names become parts of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsTeleportPairs,
    testing::Values(NonDynamicCase{"KinematicTriggerKinematic", BodyType::Kinematic, true,
                                   BodyType::Kinematic, false, 1},
                    NonDynamicCase{"KinematicBothTriggers", BodyType::Kinematic, true,
                                   BodyType::Kinematic, true, 1},
                    NonDynamicCase{"StaticTriggerKinematic", BodyType::Static, true,
                                   BodyType::Kinematic, false, 1},
                    NonDynamicCase{"StaticKinematicTrigger", BodyType::Static, false,
                                   BodyType::Kinematic, true, 1},
                    NonDynamicCase{"StaticStaticTrigger", BodyType::Static, true, BodyType::Static,
                                   false, 0},
                    NonDynamicCase{"KinematicSolidsNoTrigger", BodyType::Kinematic, false,
                                   BodyType::Kinematic, false, 0},
                    NonDynamicCase{"KinematicTriggerDynamic", BodyType::Kinematic, true,
                                   BodyType::Dynamic, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Non-dynamic pairs are looked for again only around shapes that changed. Each case starts with
// a static trigger `a` (a 1 m box at the origin) and a shape `b` apart from it, neither moved by
// set_position, then makes one change that brings them together (and one that parts them).
struct StationaryChangeCase {
    const char* name;
    BodyType type_b;
    bool b_near;  // b overlaps a's box from the start (else it stands 1.5 m to the right)
    // These are plain function pointers, so the lambdas in the table can capture nothing and work
    // through the arguments. When join first has to part a pair, it must also drain that end.
    void (*join)(PhysicsWorld&, BodyId b, ShapeId sa, ShapeId sb);
    void (*part)(PhysicsWorld&, BodyId b, ShapeId sa, ShapeId sb);
};

class PhysicsStationaryPairs : public testing::TestWithParam<StationaryChangeCase> {};

TEST_P(PhysicsStationaryPairs, ChangeWithoutTeleportBeginsAndEnds) {
    const StationaryChangeCase& c = GetParam();
    PhysicsWorld w({0, -10});
    BodyId a = w.create_body(BodyType::Static, {0, 0});
    BodyId b = w.create_body(c.type_b, {c.b_near ? 0.3f : 1.5f, 0});
    ShapeId sa = w.add_box(a, {1, 1}, {}, 0, trigger(1));
    ShapeId sb = w.add_circle(b, 0.4f, {}, solid(2));
    // A near pair may have begun in these steps (ReEnabled) or not (StaticTurnsKinematic), so
    // nothing is checked for it. run() still takes the events, which keeps them out of the counts
    // below.
    if (!c.b_near)
        EXPECT_TRUE(run(w, 3).empty());
    else
        run(w, 3);

    c.join(w, b, sa, sb);
    auto joined = run(w, 30);
    EXPECT_EQ(count(joined, sa, sb, true), 1);
    EXPECT_EQ(count(joined, sa, sb, false), 0);
    c.part(w, b, sa, sb);
    auto parted = run(w, 30);
    EXPECT_EQ(count(parted, sa, sb, false), 1);
    EXPECT_EQ(count(parted, sa, sb, true), 0);
}

// The rows that start apart have a gap of 0.6 m: the box ends at x = 0.5 and the circle starts at
// 1.5 - 0.4 = 1.1. Widening the box to 3 m moves its edge to 1.5, and a radius of 1.2 brings the
// circle back to 0.3, so either change alone makes them overlap.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsStationaryPairs,
    testing::Values(
        StationaryChangeCase{"TriggerGrows", BodyType::Kinematic, false,
                             [](PhysicsWorld& w, BodyId, ShapeId sa, ShapeId) {
                                 w.resize_box(sa, {3, 1});
                             },
                             [](PhysicsWorld& w, BodyId, ShapeId sa, ShapeId) {
                                 w.resize_box(sa, {1, 1});
                             }},
        StationaryChangeCase{
            "OtherGrows", BodyType::Kinematic, false,
            [](PhysicsWorld& w, BodyId, ShapeId, ShapeId sb) { w.set_circle(sb, 1.2f, {}); },
            [](PhysicsWorld& w, BodyId, ShapeId, ShapeId sb) { w.set_circle(sb, 0.4f, {}); }},
        StationaryChangeCase{"StaticTurnsKinematic", BodyType::Static, true,
                             [](PhysicsWorld& w, BodyId b, ShapeId, ShapeId) {
                                 // Two static bodies are not paired, so this overlap has gone
                                 // unreported until now. Nothing moves, and the change of type
                                 // alone must bring the begin.
                                 w.set_body_type(b, BodyType::Kinematic);
                             },
                             [](PhysicsWorld& w, BodyId b, ShapeId, ShapeId) {
                                 w.set_body_type(b, BodyType::Static);
                             }},
        StationaryChangeCase{
            "TurnedKinematicDrivesIn", BodyType::Static, false,
            [](PhysicsWorld& w, BodyId b, ShapeId, ShapeId) {
                // The type comes first because Box2D ignores a velocity given to a static body. At
                // 3 m/s the 0.6 m gap closes in 0.2 s, about 12 steps.
                w.set_body_type(b, BodyType::Kinematic);
                w.set_linear_velocity(b, {-3, 0});  // over a within the 30 steps, and stays
            },
            [](PhysicsWorld& w, BodyId b, ShapeId, ShapeId) {
                // 30 steps at 6 m/s carry b from about x = 0 to 3, well past 0.9, where the shapes
                // separate.
                w.set_linear_velocity(b, {6, 0});
            }},
        StationaryChangeCase{
            "ReEnabled", BodyType::Kinematic, true,
            [](PhysicsWorld& w, BodyId, ShapeId, ShapeId sb) {
                // The pair began in the first steps, so it has to end and be drained here;
                // otherwise that end would be counted with the joined events, which allow none.
                w.set_shape_enabled(sb, false);
                w.step(kDt);
                w.take_contacts();  // the begin of the first steps ends here
                w.set_shape_enabled(sb, true);
            },
            [](PhysicsWorld& w, BodyId, ShapeId sa, ShapeId) { w.set_shape_enabled(sa, false); }},
        StationaryChangeCase{
            "BecomesTrigger", BodyType::Kinematic, true,
            [](PhysicsWorld& w, BodyId, ShapeId sa, ShapeId) {
                // No step is needed before draining: set_trigger queues the end itself.
                w.set_trigger(sa, false);
                w.take_contacts();  // the end of the first steps' pair
                w.set_trigger(sa, true);
            },
            [](PhysicsWorld& w, BodyId, ShapeId sa, ShapeId) { w.set_trigger(sa, false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsContacts, StaticBodiesNeverTouchEvenWhenOverlapping) {
    PhysicsWorld w({0, -10});
    BodyId a = w.create_body(BodyType::Static, {0, 0});
    BodyId b = w.create_body(BodyType::Static, {0.2f, 0});
    w.add_box(a, {1, 1}, {}, 0, trigger());
    // With the shape after it, this covers trigger against solid and trigger against trigger.
    w.add_box(b, {1, 1}, {}, 0, solid());
    w.add_box(b, {1, 1}, {}, 0, trigger());
    EXPECT_TRUE(run(w, 10).empty());
}

TEST(PhysicsContacts, KinematicTriggerMovedByVelocityFindsStaticShape) {
    PhysicsWorld w({0, -10});
    BodyId wall = w.create_body(BodyType::Static, {3, 0});
    ShapeId wall_shape = w.add_box(wall, {1, 4}, {}, 0, solid());
    BodyId mover = w.create_body(BodyType::Kinematic, {0, 0});
    ShapeId zone = w.add_circle(mover, 0.5f, {}, trigger());
    // The wall spans x = 2.5 to 3.5 and the zone has radius 0.5, so at 2 m/s the contact starts
    // after 1 s and ends after 2 s, both inside the 3 s run.
    w.set_linear_velocity(mover, {2, 0});
    auto events = run(w, 180);  // passes through x = 3 within 3 s
    EXPECT_EQ(count(events, zone, wall_shape, true), 1);
    EXPECT_EQ(count(events, zone, wall_shape, false), 1);
    auto begin = std::find_if(events.begin(), events.end(), [](auto& e) { return e.begin; });
    ASSERT_NE(begin, events.end());
    // Velocity of a minus velocity of b: +-2 m/s along x depending on which is a.
    EXPECT_NEAR(std::abs(begin->relative_velocity.x), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(begin->a == zone ? begin->relative_velocity.x : -begin->relative_velocity.x,
                    2.0f);
}

TEST(PhysicsContacts, TeleportedTriggerWakesIntoSleepingBody) {
    PhysicsWorld w({0, -10});
    Ground ground(w);
    BodyId box = w.create_body(BodyType::Dynamic, {0, 0.5f});
    ShapeId box_shape = w.add_box(box, {1, 1}, {}, 0, solid());
    run(w, 240);  // long enough for Box2D to put the box to sleep
    BodyId zone = w.create_body(BodyType::Kinematic, {10, 10});
    ShapeId zone_shape = w.add_box(zone, {2, 2}, {}, 0, trigger());
    run(w, 2);
    // The zone has already been stepped far away and nothing acts on the box itself, so the begin
    // must come from the teleport, within one step and although the box sleeps.
    w.set_position(zone, {0, 0.5f});
    w.step(kDt);
    EXPECT_EQ(count(w.take_contacts(), zone_shape, box_shape, true), 1);
}

TEST(PhysicsContacts, LayerMatrixBlocksPairs) {
    LayerSettings layers;
    int player = layers.add("Player");
    int ghost = layers.add("Ghost");
    layers.set_collides(player, ghost, false);
    PhysicsWorld w({0, -10}, layers);
    Ground ground(w, solid(0, player));
    BodyId blocked = w.create_body(BodyType::Dynamic, {-3, 2});
    ShapeId blocked_shape = w.add_box(blocked, {1, 1}, {}, 0, solid(0, ghost));
    BodyId kept = w.create_body(BodyType::Dynamic, {3, 2});
    ShapeId kept_shape = w.add_box(kept, {1, 1}, {}, 0, solid(0, player));
    // The same pair through our own non-dynamic trigger tracking.
    BodyId zone = w.create_body(BodyType::Kinematic, {0, 5});
    w.add_box(zone, {1, 1}, {}, 0, trigger(0, ghost));
    BodyId mover = w.create_body(BodyType::Kinematic, {0, 5});
    w.add_box(mover, {1, 1}, {}, 0, solid(0, player));

    auto events = run(w, 90);
    EXPECT_EQ(count(events, blocked_shape, ground.shape, true), 0);
    EXPECT_EQ(count(events, kept_shape, ground.shape, true), 1);
    // The one event is the kept box landing; zone and mover overlap the whole time and must stay
    // silent.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_LT(w.position(blocked).y, -1.0f);
    EXPECT_NEAR(w.position(kept).y, 0.5f, 0.05f);

    // Opening the pair at runtime lets the kinematic pair meet at the next step.
    w.set_layer_collides(player, ghost, true);
    w.step(kDt);
    // The blocked box is far below the slab by now, so the single event is the begin of zone and
    // mover.
    EXPECT_EQ(w.take_contacts().size(), 1u);
}

TEST(PhysicsContacts, SetLayerMovesShapeOutOfCollision) {
    LayerSettings layers;
    int ghost = layers.add("Ghost");
    layers.set_collides(0, ghost, false);
    PhysicsWorld w({0, -10}, layers);
    Ground ground(w);
    BodyId box = w.create_body(BodyType::Dynamic, {0, 0.5f});
    ShapeId s = w.add_box(box, {1, 1}, {}, 0, solid());
    auto events = run(w, 30);
    EXPECT_EQ(count(events, s, ground.shape, true), 1);
    // run() has taken the begin, so what follows comes from the layer change: the touching pair
    // must end and the ground must stop carrying the box.
    w.set_layer(s, ghost);
    EXPECT_EQ(w.layer(s), ghost);
    events = run(w, 60);
    EXPECT_EQ(count(events, s, ground.shape, false), 1);
    EXPECT_LT(w.position(box).y, -1.0f);
}

TEST(PhysicsContacts, DisabledShapeEndsAndMakesNoContactUntilReEnabled) {
    PhysicsWorld w({0, -10});
    Ground ground(w);
    // A static zone the resting box sits inside, and a kinematic zone tracked by us.
    BodyId zone = w.create_body(BodyType::Static, {0, 0.5f});
    ShapeId zone_shape = w.add_box(zone, {3, 3}, {}, 0, trigger());
    BodyId box = w.create_body(BodyType::Dynamic, {0, 0.5f});
    ShapeId box_shape = w.add_box(box, {1, 1}, {}, 0, solid());
    BodyId kin = w.create_body(BodyType::Kinematic, {0, 0.5f});
    ShapeId kin_shape = w.add_circle(kin, 0.2f, {}, solid());
    auto events = run(w, 30);
    // The zone is in one pair found by Box2D (with the dynamic box) and in one from the world's
    // own tracking (with the kinematic circle), so disabling it has to end both kinds and enabling
    // it has to begin both again.
    ASSERT_EQ(count(events, box_shape, zone_shape, true), 1);
    ASSERT_EQ(count(events, kin_shape, zone_shape, true), 1);

    w.set_shape_enabled(zone_shape, false);
    EXPECT_FALSE(w.shape_enabled(zone_shape));
    w.step(kDt);
    events = w.take_contacts();
    EXPECT_EQ(count(events, box_shape, zone_shape, false), 1);
    EXPECT_EQ(count(events, kin_shape, zone_shape, false), 1);
    EXPECT_TRUE(run(w, 30).empty());
    // The zone's top at 0.5 + 1.5 = 2 would come before the ground on this ray. The ground lies
    // within its 10 m, so there is a hit for value() to return.
    EXPECT_FALSE(w.raycast({0, 5}, {0, -1}, 10).value().shape == zone_shape);
    EXPECT_TRUE(w.overlap_point({1.2f, 0.5f}).empty());

    w.set_shape_enabled(zone_shape, true);
    w.step(kDt);
    events = w.take_contacts();
    EXPECT_EQ(count(events, box_shape, zone_shape, true), 1);
    EXPECT_EQ(count(events, kin_shape, zone_shape, true), 1);
}

TEST(PhysicsContacts, DisabledGroundLetsBoxFall) {
    PhysicsWorld w({0, -10});
    Ground ground(w);
    BodyId box = w.create_body(BodyType::Dynamic, {0, 0.5f});
    w.add_box(box, {1, 1}, {}, 0, solid());
    run(w, 240);  // asleep by now: disabling must still wake it
    w.set_shape_enabled(ground.shape, false);
    run(w, 60);
    EXPECT_LT(w.position(box).y, -1.0f);
}

TEST(PhysicsContacts, SwitchingTriggerEndsOldContactAndBeginsNewKind) {
    PhysicsWorld w({0, 0});
    BodyId a = w.create_body(BodyType::Dynamic, {0, 0});
    ShapeId sa = w.add_box(a, {1, 1}, {}, 0, trigger());
    BodyId b = w.create_body(BodyType::Static, {0.5f, 0});
    ShapeId sb = w.add_box(b, {1, 1}, {}, 0, solid());
    auto events = run(w, 2);
    ASSERT_EQ(count(events, sa, sb, true), 1);
    EXPECT_TRUE(events[0].trigger);

    w.set_trigger(sa, false);
    EXPECT_FALSE(w.is_trigger(sa));
    events = w.take_contacts();  // ended at once, by the switch
    ASSERT_EQ(count(events, sa, sb, false), 1);
    // The end keeps the kind the contact had when it began, though the shape is solid by now.
    EXPECT_TRUE(events[0].trigger);
    w.step(kDt);
    events = w.take_contacts();
    ASSERT_EQ(count(events, sa, sb, true), 1);
    EXPECT_FALSE(events[0].trigger);
}

TEST(PhysicsContacts, DestroyingWhileTouchingQueuesEndsThatKeepDeadIds) {
    PhysicsWorld w({0, -10});
    Ground ground(w);
    BodyId box = w.create_body(BodyType::Dynamic, {0, 0.5f});
    ShapeId box_shape = w.add_box(box, {1, 1}, {}, 0, solid(5));
    BodyId kin = w.create_body(BodyType::Kinematic, {0, 3});
    ShapeId kin_trigger = w.add_circle(kin, 0.5f, {}, trigger(6));
    BodyId kin2 = w.create_body(BodyType::Kinematic, {0, 3});
    ShapeId kin2_shape = w.add_circle(kin2, 0.5f, {}, solid(7));
    run(w, 10);

    w.destroy_body(box);
    // Here just the shape goes and its body stays, while the call above destroys a whole body. No
    // step follows, so both ends must be queued by the destroying calls themselves.
    w.destroy_shape(kin_trigger);
    EXPECT_FALSE(w.alive(box));
    EXPECT_FALSE(w.alive(box_shape));
    EXPECT_FALSE(w.alive(kin_trigger));
    auto events = w.take_contacts();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(count(events, box_shape, ground.shape, false), 1);
    EXPECT_EQ(count(events, kin_trigger, kin2_shape, false), 1);
    // The events still carry the user values of shapes that no longer exist: 5 from the box, 6
    // from the trigger.
    for (const ContactEvent& e : events)
        EXPECT_TRUE(e.user_a == 5 || e.user_b == 5 || e.user_a == 6 || e.user_b == 6);
    EXPECT_TRUE(run(w, 5).empty());
    w.destroy_body(box);  // twice is harmless
}

TEST(PhysicsContacts, KinematicTriggerOverStaticChainGround) {
    PhysicsWorld w({0, -10});
    BodyId ground = w.create_body(BodyType::Static, {0, 0});
    // The chain is one shape for its two segments. At x = 5 it stands at 0.5 * (10 - 5) / 8 = 0.31
    // m, so a circle of radius 0.5 centred at y = 0.3 crosses it and one centred at y = 2 is clear
    // of it.
    Vec2 pts[] = {{10, 0}, {2, 0.5f}, {-10, 0}};
    ShapeId chain = w.add_edge_chain(ground, pts, solid());
    BodyId zone = w.create_body(BodyType::Kinematic, {0, 5});
    ShapeId zone_shape = w.add_circle(zone, 0.5f, {}, trigger());
    EXPECT_TRUE(run(w, 3).empty());
    w.set_position(zone, {5, 0.3f});  // straddles the second segment
    w.step(kDt);
    EXPECT_EQ(count(w.take_contacts(), zone_shape, chain, true), 1);
    w.set_position(zone, {5, 2});
    w.step(kDt);
    EXPECT_EQ(count(w.take_contacts(), zone_shape, chain, false), 1);
}
