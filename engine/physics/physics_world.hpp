#pragma once
// A thin layer over Box2D 2.4 that knows nothing of game objects. Bodies, shapes and joints are
// reached through generation-checked ids; each carries an opaque 64-bit `user` value that the
// owner uses to find its way back (e.g. to a component). Box2D stays out of this header.
//
// Units: metres, kilograms, seconds; angles in degrees, angular speeds in degrees per second
// (Box2D's radians never cross this API). Positive angles are counter-clockwise, y points up.
//
// Contacts are collected while Box2D steps and handed out afterwards by take_contacts(); nothing
// here ever calls back into the caller, so the caller is free to create or destroy anything while
// handling events. Destroying things during step() is refused (there is no way to do it anyway,
// since no caller code runs inside step()).
//
// Edge chains are one-sided: a shape collides with a chain only from the RIGHT of the direction
// the points run in. Ground drawn left to right is therefore solid from below; list ground points
// right to left (or wind a closed outline counter-clockwise) so its top is the solid side.
// Ray casts and trigger overlaps see chains from both sides.
//
// Triggers (Box2D sensors) carry no contact manifold: their events have no point, and their
// relative velocity is the difference of body velocities. Box2D itself pairs nothing unless one
// body is dynamic; pairs of a trigger with a shape where neither body is dynamic (and not both are
// static) are found by this layer after each step, so story objects moved by set_position still
// meet. A body moved only by set_position has zero velocity, and so do its events.
// Resting dynamic bodies fall asleep (Box2D's default); everything here that moves or changes a
// shape wakes the bodies it touches.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/layers.hpp"

namespace zl::phys {

// index + generation; a default-constructed id (generation 0) is never alive.
template <class Tag>
struct Id {
    uint32_t index = 0;
    uint32_t generation = 0;

    constexpr bool valid() const { return generation != 0; }
    constexpr auto operator<=>(const Id&) const = default;
};
using BodyId = Id<struct BodyTag>;
using ShapeId = Id<struct ShapeTag>;
using JointId = Id<struct JointTag>;

enum class BodyType { Static, Kinematic, Dynamic };

struct ShapeParams {
    bool trigger = false;   // a sensor: reports contacts but pushes nothing
    int layer = 0;          // index into LayerSettings
    float density = 1.0f;   // kg per square metre
    float friction = 0.6f;  // Coulomb coefficient
    float restitution = 0.0f;
    uint64_t user = 0;
};

struct WheelParams {
    bool motor = false;
    float speed_deg_per_sec = 0;  // wheel relative to chassis; positive spins counter-clockwise
    float max_torque = 0;         // N*m
    // Suspension spring along the axis; frequency 0 leaves the wheel free to slide on the axis.
    float frequency_hz = 4.0f;
    float damping_ratio = 0.7f;
    // Optional travel limits along the axis, metres from the anchor.
    bool limit = false;
    float lower_translation = 0;
    float upper_translation = 0;
};

struct ContactEvent {
    ShapeId a, b;
    BodyId body_a, body_b;
    uint64_t user_a = 0, user_b = 0;            // the shapes' user values
    uint64_t body_user_a = 0, body_user_b = 0;  // the bodies' user values
    bool trigger = false;                       // at least one of the two shapes is a trigger
    bool begin = true;                          // false: the shapes stopped touching
    // Velocity of a minus velocity of b (m/s) at the contact point; body velocities when there is
    // no point (triggers, and end events after the shapes separated).
    Vec2 relative_velocity;
    bool has_point = false;
    Vec2 point;   // world contact point, when has_point
    Vec2 normal;  // unit normal from a towards b, when has_point
};

struct RayHit {
    ShapeId shape;
    BodyId body;
    uint64_t shape_user = 0, body_user = 0;
    Vec2 point;
    Vec2 normal;  // surface normal at the hit, facing the ray's origin
    float distance = 0;
};

class PhysicsWorld {
  public:
    // Solver iterations per step: Box2D's recommended values, fixed so runs repeat exactly.
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    explicit PhysicsWorld(Vec2 gravity = {0, -9.8f}, LayerSettings layers = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;

    // --- world ---
    // Advances by dt_sec (> 0, finite); contacts it produced wait in take_contacts().
    void step(float dt_sec);
    // Every contact begin/end since the last call, in the order they happened. Events about a
    // destroyed body or shape keep its ids (check alive()).
    std::vector<ContactEvent> take_contacts();
    Vec2 gravity() const;
    void set_gravity(Vec2 g);
    const LayerSettings& layers() const;
    // Changes the matrix and refilters every shape; takes effect at the next step.
    void set_layer_collides(int a, int b, bool collides);
    int body_count() const;

    // --- bodies ---
    BodyId create_body(BodyType type, Vec2 pos, float angle_deg = 0, uint64_t user = 0);
    // Destroys the body with its shapes and joints. Touching contacts end now (end events queued).
    void destroy_body(BodyId id);
    bool alive(BodyId id) const;
    uint64_t body_user(BodyId id) const;

    // Teleports; the next step sees the new overlaps (also between non-dynamic bodies).
    void set_position(BodyId id, Vec2 pos);
    Vec2 position(BodyId id) const;
    void set_angle(BodyId id, float deg);
    float angle(BodyId id) const;  // degrees, not wrapped
    void set_transform(BodyId id, Vec2 pos, float angle_deg);

    void set_linear_velocity(BodyId id, Vec2 v);
    Vec2 linear_velocity(BodyId id) const;
    void set_angular_velocity(BodyId id, float deg_per_sec);
    float angular_velocity(BodyId id) const;  // degrees per second

    void set_gravity_scale(BodyId id, float scale);
    float gravity_scale(BodyId id) const;
    // Switching type ends the body's current contacts (end events) and finds new ones next step.
    void set_body_type(BodyId id, BodyType type);
    BodyType body_type(BodyId id) const;

    // Forces (N) and torques (N*m) act during the next step only; impulses (N*s) act at once.
    // Only dynamic bodies respond. The *_at forms act at a world point.
    void apply_force(BodyId id, Vec2 force);
    void apply_force_at(BodyId id, Vec2 force, Vec2 world_point);
    void apply_impulse(BodyId id, Vec2 impulse);
    void apply_impulse_at(BodyId id, Vec2 impulse, Vec2 world_point);
    void apply_torque(BodyId id, float torque);

    void set_fixed_rotation(BodyId id, bool fixed);
    bool fixed_rotation(BodyId id) const;
    // Overrides the mass computed from shape densities (kept across later shape changes);
    // 0 or less returns to density-derived mass. Only dynamic bodies have mass.
    void set_mass(BodyId id, float kg);
    float mass(BodyId id) const;
    // Overrides where the mass sits (body-local point; nullopt: from the shapes) and the
    // rotational inertia about it (kg*m^2; 0 or less: from the shapes, scaled with the mass).
    // Both are kept across later shape changes, like the mass.
    void set_mass_distribution(BodyId id, std::optional<Vec2> local_center, float inertia);
    Vec2 local_center_of_mass(BodyId id) const;
    float inertia(BodyId id) const;  // about the centre of mass
    void set_linear_damping(BodyId id, float damping);
    float linear_damping(BodyId id) const;
    void set_angular_damping(BodyId id, float damping);
    float angular_damping(BodyId id) const;
    // Continuous collision against other dynamic bodies too (fast wheels, projectiles).
    void set_bullet(BodyId id, bool bullet);

    // --- shapes ---
    // Box of full size (metres) centred at offset (body-local), rotated by angle_deg.
    ShapeId add_box(BodyId body, Vec2 size, Vec2 offset, float angle_deg, const ShapeParams& p);
    ShapeId add_circle(BodyId body, float radius, Vec2 offset, const ShapeParams& p);
    // Open chain through body-local points (at least 2; points closer than 6 mm to the previous
    // one are dropped). Solid only on the right of the direction of travel: see top.
    // Chains have no mass and a chain never touches another chain.
    ShapeId add_edge_chain(BodyId body, std::span<const Vec2> points, const ShapeParams& p);
    void destroy_shape(ShapeId id);
    bool alive(ShapeId id) const;
    BodyId shape_body(ShapeId id) const;
    uint64_t shape_user(ShapeId id) const;

    // A disabled shape makes and keeps no contacts (its touching contacts end at the next step)
    // and is skipped by queries; re-enabled, any overlap begins again at the next step.
    // It keeps its mass.
    void set_shape_enabled(ShapeId id, bool enabled);
    bool shape_enabled(ShapeId id) const;
    // Changing the flag ends the shape's contacts now; they begin again in the new kind.
    void set_trigger(ShapeId id, bool trigger);
    bool is_trigger(ShapeId id) const;
    void set_layer(ShapeId id, int layer);
    int layer(ShapeId id) const;
    // Reshapes a box in place (contacts are kept and re-tested next step).
    void set_box(ShapeId id, Vec2 size, Vec2 offset, float angle_deg);
    void resize_box(ShapeId id, Vec2 size);  // keeps offset and angle
    void set_circle(ShapeId id, float radius, Vec2 offset);
    void set_density(ShapeId id, float density);
    void set_friction(ShapeId id, float friction);
    void set_restitution(ShapeId id, float restitution);

    // --- wheel joint ---
    // The wheel turns freely about its centre and slides along `axis` (world direction, e.g.
    // straight up for a suspension) on a spring. Chassis and wheel do not collide with each other.
    JointId add_wheel_joint(BodyId chassis, BodyId wheel, Vec2 anchor_world, Vec2 axis,
                            const WheelParams& p);
    void destroy_joint(JointId id);
    bool alive(JointId id) const;
    void set_motor(JointId id, bool enabled, float speed_deg_per_sec, float max_torque);
    void set_wheel_spring(JointId id, float frequency_hz, float damping_ratio);
    // Wheel's spin relative to the chassis, degrees per second (counter-clockwise positive).
    float joint_speed(JointId id) const;

    // --- queries ---
    // Closest shape hit along the ray within max_distance, among shapes whose layer bit is in
    // layer_mask. Disabled shapes are never hit, nor are shapes containing the origin; chains are
    // hit from either side.
    std::optional<RayHit> raycast(Vec2 origin, Vec2 direction, float max_distance,
                                  uint32_t layer_mask = kAllLayers, bool hit_triggers = true) const;
    // Shapes containing the point (chains contain nothing), in id order.
    std::vector<ShapeId> overlap_point(Vec2 p, uint32_t layer_mask = kAllLayers,
                                       bool hit_triggers = true) const;
    // Shapes overlapping the axis-aligned box [min, max], in id order.
    std::vector<ShapeId> overlap_aabb(Vec2 min, Vec2 max, uint32_t layer_mask = kAllLayers,
                                      bool hit_triggers = true) const;

    struct Impl;  // defined in the .cpp, with Box2D

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zl::phys

template <class Tag>
struct std::hash<zl::phys::Id<Tag>> {
    size_t operator()(const zl::phys::Id<Tag>& id) const noexcept {
        return std::hash<uint64_t>{}((uint64_t(id.generation) << 32) | id.index);
    }
};
