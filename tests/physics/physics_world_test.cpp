/*
 * Checks what PhysicsWorld and LayerSettings answer outside contact events: layer masks, the life
 * of ids, body motion and mass, shape edits, and ray and overlap queries. Most tests build a small
 * world whose results can be worked out by hand, step it where motion matters, and read the state
 * back through the ids. Wrong input is expected to log an error and fall back to a harmless value,
 * so those tests silence the log, reset its counters first where they count errors, and turn it on
 * again at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/core/log.hpp"
#include "engine/physics/physics_world.hpp"
#include "tests/physics/physics_test_util.hpp"

using namespace zl;
using namespace zl::phys;
using namespace zl::phys::test;

TEST(PhysicsLayers, NamesMatrixAndFilterBits) {
    LayerSettings l;
    EXPECT_EQ(l.index_of("Default"), 0);
    int a = l.add("Bike");
    int b = l.add("Pickup");
    // Adding a known name returns its index instead of making a second layer.
    EXPECT_EQ(l.add("Bike"), a);
    EXPECT_EQ(l.index_of("Nothing"), -1);
    EXPECT_EQ(l.name(b), "Pickup");
    EXPECT_TRUE(l.collides(a, b));
    l.set_collides(b, a, false);
    EXPECT_FALSE(l.collides(a, b));  // symmetric
    EXPECT_FALSE(l.collides(b, a));
    EXPECT_TRUE(l.collides(a, a));
    EXPECT_EQ(l.mask_bits(a) & LayerSettings::category_bits(b), 0);
    EXPECT_NE(l.mask_bits(a) & LayerSettings::category_bits(0), 0);
    EXPECT_EQ(l.mask_of("Pickup"), 1u << b);
}

TEST(PhysicsLayers, BadInputIsLoggedAndSafe) {
    log::set_quiet(true);
    log::reset_counts();
    LayerSettings l;
    // Starts at 1 because the default layer already holds index 0. The loop fills the table, so
    // the next add finds no room and falls back to 0.
    for (int i = 1; i < kMaxLayers; ++i) l.add("L" + std::to_string(i));
    EXPECT_EQ(l.add("OneTooMany"), 0);
    l.set_collides(-1, 3, false);
    l.set_collides(2, kMaxLayers, false);
    EXPECT_FALSE(l.collides(0, kMaxLayers));
    EXPECT_EQ(l.mask_of("Nope"), 0u);
    EXPECT_EQ(log::count(log::Level::Error), 4);
    log::set_quiet(false);
}

TEST(PhysicsIds, GenerationsKeepOldIdsDeadAfterSlotReuse) {
    PhysicsWorld w;
    EXPECT_FALSE(w.alive(BodyId{}));
    EXPECT_FALSE(w.alive(ShapeId{}));
    EXPECT_FALSE(w.alive(JointId{}));
    BodyId a = w.create_body(BodyType::Dynamic, {0, 0}, 0, 42);
    ShapeId s = w.add_circle(a, 0.5f, {}, {});
    BodyId b = w.create_body(BodyType::Dynamic, {1, 0});
    // The joint hangs on both bodies, so destroying a ends it even though b lives on.
    JointId j = w.add_wheel_joint(a, b, {1, 0}, {0, 1}, {});
    EXPECT_TRUE(w.alive(a) && w.alive(s) && w.alive(j));
    EXPECT_EQ(w.body_user(a), 42u);
    EXPECT_EQ(w.shape_body(s), a);

    w.destroy_body(a);  // takes its shapes and joints with it
    EXPECT_FALSE(w.alive(a));
    EXPECT_FALSE(w.alive(s));
    EXPECT_FALSE(w.alive(j));
    EXPECT_TRUE(w.alive(b));

    BodyId c = w.create_body(BodyType::Static, {0, 0});
    ShapeId s2 = w.add_box(c, {1, 1}, {}, 0, {});
    EXPECT_EQ(c.index, a.index);  // slot reused...
    EXPECT_NE(c, a);              // ...under a new generation
    EXPECT_EQ(s2.index, s.index);
    EXPECT_FALSE(w.alive(a));
    EXPECT_FALSE(w.alive(s));
    EXPECT_EQ(w.body_count(), 2);
}

TEST(PhysicsIds, DeadIdsLogAndFallBack) {
    log::set_quiet(true);
    log::reset_counts();
    PhysicsWorld w;
    BodyId dead = w.create_body(BodyType::Dynamic, {3, 4});
    w.destroy_body(dead);
    EXPECT_EQ(w.position(dead), Vec2{});
    w.set_linear_velocity(dead, {1, 0});
    EXPECT_FALSE(w.add_box(dead, {1, 1}, {}, 0, {}).valid());
    w.set_motor(JointId{}, true, 10, 10);
    w.set_trigger(ShapeId{}, true);
    // One error for each of the five calls on dead ids. The read gives a zero value and the
    // creating call an invalid id.
    EXPECT_EQ(log::count(log::Level::Error), 5);
    log::set_quiet(false);
}

TEST(PhysicsWorldBodies, BadInputIsLoggedClampedOrIgnored) {
    log::set_quiet(true);
    log::reset_counts();
    PhysicsWorld w;
    const float nan = std::nanf("");
    BodyId b = w.create_body(BodyType::Dynamic, {nan, 0});
    EXPECT_EQ(w.position(b), Vec2{});
    ShapeId flat = w.add_box(b, {0, 1}, {}, 0, {});  // zero area: clamped, not a crash
    EXPECT_TRUE(w.alive(flat));
    ShapeParams bad;
    bad.layer = 99;
    bad.density = -1;
    ShapeId s = w.add_circle(b, 0.5f, {}, bad);
    EXPECT_EQ(w.layer(s), 0);
    Vec2 one_point[] = {{0, 0}};
    EXPECT_FALSE(w.add_edge_chain(b, one_point, {}).valid());
    Vec2 doubled[] = {{0, 0}, {0, 0}, {0, 0.001f}};
    EXPECT_FALSE(w.add_edge_chain(b, doubled, {}).valid());  // too close to make a segment
    w.set_position(b, {nan, nan});
    w.step(0);
    w.step(nan);
    w.set_linear_damping(b, -1);
    EXPECT_FALSE(w.raycast({0, 0}, {0, 0}, 5).has_value());
    EXPECT_FALSE(w.add_wheel_joint(b, b, {0, 0}, {0, 1}, {}).valid());
    // Twelve bad inputs come before this: position, box size, layer, density, two chains, the NaN
    // move, two steps, damping, the ray's direction and the self-joint. The check is a lower
    // bound, so a call may log more than once.
    EXPECT_GE(log::count(log::Level::Error), 12);
    // Still at the origin, so neither the NaN position nor the two bad steps moved the body.
    EXPECT_EQ(w.position(b), Vec2{});
    log::set_quiet(false);
}

TEST(PhysicsWorldBodies, AnglesAndSpinsAreInDegrees) {
    PhysicsWorld w({0, 0});
    BodyId b = w.create_body(BodyType::Kinematic, {0, 0}, 30);
    EXPECT_NEAR(w.angle(b), 30.0f, 1e-4f);
    w.set_angular_velocity(b, 90);
    EXPECT_NEAR(w.angular_velocity(b), 90.0f, 1e-3f);
    run(w, 60);
    // 30 degrees plus 90 a second over 60 steps of 1/60 s. Box2D works in radians, so the
    // tolerance leaves room for the conversions and the summed steps.
    EXPECT_NEAR(w.angle(b), 120.0f, 0.01f);
    w.set_transform(b, {2, 3}, -45);
    EXPECT_EQ(w.position(b), Vec2(2, 3));
    EXPECT_NEAR(w.angle(b), -45.0f, 1e-4f);
}

TEST(PhysicsWorldBodies, ForcesImpulsesAndGravityScale) {
    PhysicsWorld w({0, -10});
    BodyId floating = w.create_body(BodyType::Dynamic, {0, 0});
    w.add_box(floating, {1, 1}, {}, 0, {});  // 1 m^2 at density 1: 1 kg
    ASSERT_NEAR(w.mass(floating), 1.0f, 1e-5f);
    w.set_gravity_scale(floating, 0);
    // An impulse changes the velocity at once, with no step between: 2 N s on 1 kg gives 2 m/s.
    // The forces and torques below take effect in the step that follows them.
    w.apply_impulse(floating, {2, 0});
    EXPECT_NEAR(w.linear_velocity(floating).x, 2.0f, 1e-5f);
    w.apply_force(floating, {0, 60});  // 60 N on 1 kg for one step of 1/60 s: +1 m/s
    w.step(kDt);
    EXPECT_NEAR(w.linear_velocity(floating).y, 1.0f, 1e-4f);
    w.apply_torque(floating, 0);
    EXPECT_FLOAT_EQ(w.gravity_scale(floating), 0);

    BodyId spinner = w.create_body(BodyType::Dynamic, {5, 0});
    w.add_box(spinner, {1, 1}, {}, 0, {});
    w.set_gravity_scale(spinner, 0);
    w.apply_torque(spinner, 1.0f);
    w.step(kDt);
    EXPECT_GT(w.angular_velocity(spinner), 0.0f);  // positive torque spins counter-clockwise
    w.set_fixed_rotation(spinner, true);
    EXPECT_TRUE(w.fixed_rotation(spinner));
    w.apply_torque(spinner, 1.0f);
    // The torque is still pending when the spin is zeroed, so a step that applied it would leave
    // the body turning.
    w.set_angular_velocity(spinner, 0);
    w.step(kDt);
    EXPECT_EQ(w.angular_velocity(spinner), 0.0f);

    w.set_linear_damping(floating, 2.5f);
    w.set_angular_damping(floating, 1.5f);
    EXPECT_FLOAT_EQ(w.linear_damping(floating), 2.5f);
    EXPECT_FLOAT_EQ(w.angular_damping(floating), 1.5f);
}

TEST(PhysicsWorldBodies, MassOverrideSurvivesShapeChanges) {
    PhysicsWorld w;
    BodyId b = w.create_body(BodyType::Dynamic, {0, 0});
    ShapeId s = w.add_box(b, {2, 1}, {}, 0, {});
    EXPECT_NEAR(w.mass(b), 2.0f, 1e-5f);
    w.set_density(s, 3);
    EXPECT_NEAR(w.mass(b), 6.0f, 1e-4f);
    w.set_mass(b, 80);
    EXPECT_NEAR(w.mass(b), 80.0f, 1e-3f);
    // Adding or resizing a shape makes Box2D work out the mass from the densities again, so the
    // set mass has to be put back after both calls.
    w.add_circle(b, 0.5f, {1, 0}, {});
    w.resize_box(s, {4, 1});
    EXPECT_NEAR(w.mass(b), 80.0f, 1e-3f);
    w.set_mass(b, 0);  // back to densities: 4*1*3 + pi*0.25*1
    EXPECT_NEAR(w.mass(b), 12.0f + kPi * 0.25f, 1e-3f);
}

TEST(PhysicsWorldBodies, CentreOfMassAndInertiaOverridesSurviveShapeAndMassChanges) {
    PhysicsWorld w;
    BodyId b = w.create_body(BodyType::Dynamic, {0, 0});
    ShapeId s = w.add_box(b, {2, 1}, {}, 0, {});
    const float box_inertia = 2.0f * (4 + 1) / 12;  // m (w^2 + h^2) / 12 about its centre
    EXPECT_NEAR(w.inertia(b), box_inertia, 1e-4f);
    w.set_mass_distribution(b, Vec2{0.5f, -0.25f}, 3);
    EXPECT_NEAR(w.local_center_of_mass(b).x, 0.5f, 1e-5f);
    EXPECT_NEAR(w.local_center_of_mass(b).y, -0.25f, 1e-5f);
    // Box2D's own mass data holds the inertia about the body origin, where it would be 3 + 2 *
    // (0.25 + 0.0625) = 3.625. Reading 3 shows that the shift is taken out again.
    EXPECT_NEAR(w.inertia(b), 3.0f, 1e-4f) << "about the new centre, not the origin";
    EXPECT_NEAR(w.mass(b), 2.0f, 1e-5f);
    w.set_mass(b, 8);
    w.resize_box(s, {3, 1});
    EXPECT_NEAR(w.local_center_of_mass(b).y, -0.25f, 1e-5f);
    // A given inertia is kept as it is, not scaled with the new mass or shape.
    EXPECT_NEAR(w.inertia(b), 3.0f, 1e-4f);
    EXPECT_NEAR(w.mass(b), 8.0f, 1e-3f);
    // Only the centre: the shapes' inertia, scaled with the mass, stays about it.
    w.set_mass_distribution(b, Vec2{0, 1}, 0);
    // An inertia of 0 means that none is given. The box is now 3 by 1 with mass 8, which makes 8 *
    // 10 / 12 = 6.67.
    EXPECT_NEAR(w.inertia(b), 8.0f * (9 + 1) / 12, 1e-3f);
    // Back to the shapes.
    w.set_mass_distribution(b, std::nullopt, 0);
    EXPECT_NEAR(w.local_center_of_mass(b).y, 0, 1e-5f);
    log::set_quiet(true);
    w.set_mass_distribution(b, Vec2{NAN, 0}, 1);  // refused, logged
    log::set_quiet(false);
    EXPECT_NEAR(w.local_center_of_mass(b).y, 0, 1e-5f);
}

TEST(PhysicsWorldBodies, BodyTypeSwitchMakesStaticBoxFall) {
    PhysicsWorld w({0, -10});
    BodyId b = w.create_body(BodyType::Static, {0, 0});
    w.add_box(b, {1, 1}, {}, 0, {});
    run(w, 10);
    EXPECT_EQ(w.position(b).y, 0.0f);
    w.set_body_type(b, BodyType::Dynamic);
    EXPECT_EQ(w.body_type(b), BodyType::Dynamic);
    // Half a second of fall at 10 m/s^2 is about 1.25 m, enough to pass the bound.
    run(w, 30);
    EXPECT_LT(w.position(b).y, -1.0f);
}

TEST(PhysicsWorldShapes, ResizeAndReshapeMoveTheSurface) {
    PhysicsWorld w({0, -10});
    BodyId ground = w.create_body(BodyType::Static, {0, 0});
    ShapeId slab = w.add_box(ground, {4, 1}, {0, -0.5f}, 0, {});
    BodyId ball = w.create_body(BodyType::Dynamic, {0, 0.25f});
    w.add_circle(ball, 0.25f, {}, {});
    run(w, 30);
    EXPECT_NEAR(w.position(ball).y, 0.25f, 0.02f);
    // Twice as thick, centred where it was: the top rises by 0.5 m and pushes the ball up.
    w.resize_box(slab, {4, 2});
    run(w, 60);
    EXPECT_NEAR(w.position(ball).y, 0.75f, 0.02f);
    // Inside the slab's new depth, which reaches -1.5, and below the old one, which ended at -1.
    EXPECT_EQ(w.overlap_point({1.9f, -1.4f}).size(), 1u);
    // The slab becomes a small diamond at x = 5, so the ball loses its floor. Without the rotation
    // its top would be at 0.5, and the point at 0.65 below would miss it.
    w.set_box(slab, {1, 1}, {5, 0}, 45);
    run(w, 60);
    EXPECT_LT(w.position(ball).y, -1.0f);
    EXPECT_EQ(w.overlap_point({5, 0.65f}).size(), 1u);  // corner of the diamond reaches 0.707
}

TEST(PhysicsWorldShapes, EdgeChainIsSolidOnTheRightOfItsDirection) {
    PhysicsWorld w({0, -10});
    BodyId ground = w.create_body(BodyType::Static, {0, 0});
    // Going left to right, the right-hand side is below, so the chain does not stop a ball coming
    // from above. The other chain runs the opposite way, its right-hand side is above, and it
    // holds the ball at its radius of 0.3.
    Vec2 left_to_right[] = {{-10, 0}, {-5, 0}};
    Vec2 right_to_left[] = {{10, 0}, {5, 0}};
    ShapeId ceiling = w.add_edge_chain(ground, left_to_right, {});
    ShapeId floor = w.add_edge_chain(ground, right_to_left, {});
    BodyId through = w.create_body(BodyType::Dynamic, {-7.5f, 1});
    BodyId rests = w.create_body(BodyType::Dynamic, {7.5f, 1});
    w.add_circle(through, 0.3f, {}, {});
    w.add_circle(rests, 0.3f, {}, {});
    run(w, 90);
    EXPECT_LT(w.position(through).y, -2.0f);
    EXPECT_NEAR(w.position(rests).y, 0.3f, 0.03f);

    // Rays, unlike bodies, hit a chain from both sides; the normal faces the ray.
    auto from_above = w.raycast({-7.5f, 5}, {0, -1}, 10);
    ASSERT_TRUE(from_above.has_value());
    EXPECT_EQ(from_above->shape, ceiling);
    EXPECT_NEAR(from_above->normal.y, 1.0f, 1e-5f);
    auto from_below = w.raycast({6, -1}, {0, 1}, 10);
    ASSERT_TRUE(from_below.has_value());
    EXPECT_EQ(from_below->shape, floor);
    EXPECT_NEAR(from_below->normal.y, -1.0f, 1e-5f);
}

TEST(PhysicsQueries, RaycastTakesClosestHitThroughMaskAndTriggerFilter) {
    LayerSettings layers;
    int near_layer = layers.add("Near");
    PhysicsWorld w({0, 0}, layers);
    BodyId body = w.create_body(BodyType::Static, {0, 0}, 0, 9);
    ShapeParams zone;
    zone.trigger = true;
    ShapeId trigger_shape = w.add_box(body, {1, 4}, {2, 0}, 0, zone);
    ShapeParams near_params;
    near_params.layer = near_layer;
    near_params.user = 33;
    ShapeId near_shape = w.add_box(body, {1, 4}, {4, 0}, 0, near_params);
    ShapeId far_shape = w.add_circle(body, 0.5f, {8, 0}, {});

    auto hit = w.raycast({0, 0}, {2, 0}, 20);  // direction need not be unit length
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->shape, trigger_shape);
    // The distance is in metres, not in multiples of the direction: the face is at 2 - 0.5 = 1.5,
    // where counting in lengths of (2, 0) would give 0.75.
    EXPECT_NEAR(hit->distance, 1.5f, 1e-4f);

    hit = w.raycast({0, 0}, {1, 0}, 20, kAllLayers, false);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->shape, near_shape);
    EXPECT_EQ(hit->shape_user, 33u);
    EXPECT_EQ(hit->body_user, 9u);
    EXPECT_NEAR(hit->point.x, 3.5f, 1e-4f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-5f);

    // The mask hides the near box and the flag hides the trigger, so the ray passes both and meets
    // the circle at 8 - 0.5 = 7.5.
    hit = w.raycast({0, 0}, {1, 0}, 20, kAllLayers & ~(1u << near_layer), false);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->shape, far_shape);
    EXPECT_NEAR(hit->distance, 7.5f, 1e-4f);

    EXPECT_FALSE(w.raycast({0, 0}, {1, 0}, 7.0f, 1u << 0, false).has_value());  // too short
    EXPECT_FALSE(w.raycast({0, 0}, {-1, 0}, 20).has_value());
}

TEST(PhysicsQueries, OverlapPointAndBox) {
    PhysicsWorld w({0, 0});
    BodyId body = w.create_body(BodyType::Static, {0, 0});
    ShapeId box = w.add_box(body, {2, 2}, {}, 0, {});
    ShapeParams zone;
    zone.trigger = true;
    ShapeId circle = w.add_circle(body, 1, {3, 0}, zone);
    Vec2 line[] = {{10, 0}, {-10, 0}};
    ShapeId chain = w.add_edge_chain(body, line, {});

    EXPECT_EQ(w.overlap_point({0.5f, 0.5f}), std::vector<ShapeId>{box});
    EXPECT_EQ(w.overlap_point({3, 0.5f}), std::vector<ShapeId>{circle});
    EXPECT_TRUE(w.overlap_point({3, 0.5f}, kAllLayers, false).empty());
    EXPECT_TRUE(w.overlap_point({1.5f, 1.5f}).empty());

    // Whole vectors are compared, so the order counts too: the shapes must come back in the order
    // they were added.
    std::vector<ShapeId> all{box, circle, chain};
    // The circle reaches back to x = 2 and the chain runs along y = 0, so an area ending at x =
    // 2.5 meets both as well as the box.
    EXPECT_EQ(w.overlap_aabb({-0.5f, -0.5f}, {2.5f, 0.5f}), all);
    EXPECT_EQ(w.overlap_aabb({1.5f, 0.2f}, {1.8f, 0.8f}), std::vector<ShapeId>{});
    // The corners are put in order first, giving y from 0.5 to 2, and the circle's top at y = 1
    // lies in that range.
    EXPECT_EQ(w.overlap_aabb({2.9f, 2}, {2.8f, 0.5f}), std::vector<ShapeId>{circle});  // swapped
}
