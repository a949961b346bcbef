#pragma once
// Physics for the objects of a scene: rigid bodies, colliders and wheel joints as components on
// top of PhysicsWorld. Each physics step (a System fixed step):
//   1. bodies that are not dynamic follow their object's transform; a dynamic body whose object
//      was moved by hand is teleported there
//   2. the world steps, collecting contacts
//   3. dynamic bodies write their pose back to their objects
//   4. the collected contacts are dispatched to every component of both objects (also to
//      disabled behaviours), after the step, never inside Box2D's callbacks
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/collider.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_world.hpp"

namespace zl {

class Rigidbody;
class ShapeCollider;
class WheelJoint;

enum class RigidbodyType { Dynamic, Kinematic, Static };
template <>
struct EnumNames<RigidbodyType> {
    static constexpr std::pair<RigidbodyType, const char*> names[] = {
        {RigidbodyType::Dynamic, "dynamic"},
        {RigidbodyType::Kinematic, "kinematic"},
        {RigidbodyType::Static, "static"}};
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec2 point;
    Vec2 normal;
    float distance = 0;
};

class PhysicsScene : public System {
  public:
    explicit PhysicsScene(World& w);
    ~PhysicsScene() override;

    phys::PhysicsWorld& world() { return *phys_; }
    // Rebuilds the physics world with the project's layers and gravity (on content change).
    void reset();

    // Mask of the named physics layers.
    uint32_t layer_mask(std::initializer_list<std::string_view> names) const;
    std::optional<RaycastHit> raycast(Vec2 origin, Vec2 direction, float distance,
                                      uint32_t layer_mask = phys::kAllLayers,
                                      bool hit_triggers = true);

    void fixed_step(World& w, float dt) override;
    void scene_unloading(World& w) override;

    // For the components.
    uint64_t register_user(Component& c);
    void unregister_user(uint64_t id);
    void track(Rigidbody& rb);
    void track(ShapeCollider& c);

  private:
    Component* user(uint64_t id) const;
    void dispatch(const phys::ContactEvent& e);
    World& world_;
    std::unique_ptr<phys::PhysicsWorld> phys_;
    std::unordered_map<uint64_t, std::weak_ptr<Component>> users_;
    uint64_t last_user_ = 0;
    std::vector<std::weak_ptr<Component>> bodies_;
    std::vector<std::weak_ptr<Component>> own_bodies_;
};

class Rigidbody : public Component {
  public:
    RigidbodyType body_type = RigidbodyType::Dynamic;
    float gravity_scale = 1;
    float mass = 0;  // 0: from the colliders' density
    // Where the mass sits, object-local, unless auto_center_of_mass (then: from the colliders).
    bool auto_center_of_mass = true;
    Vec2 center_of_mass;
    float inertia = 0;  // kg*m^2 about the centre of mass; 0: from the colliders
    float linear_damping = 0;
    float angular_damping = 0.05f;
    bool fixed_rotation = false;

    Vec2 velocity() const;
    void set_velocity(Vec2 v);
    float angular_velocity() const;  // degrees per second
    void set_angular_velocity(float deg_per_sec);
    void add_force(Vec2 f);
    void add_impulse(Vec2 i);
    void add_torque(float t);
    void set_body_type(RigidbodyType t);
    void set_gravity_scale(float g);
    phys::BodyId body() const { return body_; }
    bool has_body() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    static void describe(Describe<Rigidbody>& d);

  private:
    friend class PhysicsScene;
    friend class ShapeCollider;
    friend class WheelJoint;
    void ensure_body();
    void destroy_body();
    // Brings the body in line with fields changed by hand since (body type, gravity scale).
    void apply_fields();
    phys::BodyId body_;
    uint64_t user_ = 0;
    uint64_t synced_version_ = 0;
    RigidbodyType applied_type_ = RigidbodyType::Dynamic;
    float applied_gravity_ = 1;
};

// A collider with a Box2D shape on the body of the nearest Rigidbody (its own object or a
// parent), or on a static body of its own when there is none.
class ShapeCollider : public Collider {
  public:
    phys::ShapeId shape() const { return shape_; }
    Rigidbody* attached_rigidbody() const;
    void set_trigger(bool t);

    void on_enable() override { attach(); }
    void on_disable() override { detach(); }
    void on_destroy() override { detach(); }
    // Re-creates the shape (after a size change or a new body).
    void attach();
    void detach();

  protected:
    virtual phys::ShapeId make_shape(phys::PhysicsWorld& w, phys::BodyId body, Vec2 offset,
                                     float angle, Vec2 scale, const phys::ShapeParams& p) = 0;

  private:
    friend class PhysicsScene;
    phys::ShapeId shape_;
    phys::BodyId own_body_;  // when there is no Rigidbody
    uint64_t user_ = 0;
    uint64_t synced_version_ = 0;
};

class BoxCollider : public ShapeCollider {
  public:
    Vec2 size{1, 1};
    void set_size(Vec2 s);
    static void describe(Describe<BoxCollider>& d);

  protected:
    phys::ShapeId make_shape(phys::PhysicsWorld& w, phys::BodyId body, Vec2 offset, float angle,
                             Vec2 scale, const phys::ShapeParams& p) override;
};

class CircleCollider : public ShapeCollider {
  public:
    float radius = 0.5f;
    static void describe(Describe<CircleCollider>& d);

  protected:
    phys::ShapeId make_shape(phys::PhysicsWorld& w, phys::BodyId body, Vec2 offset, float angle,
                             Vec2 scale, const phys::ShapeParams& p) override;
};

// Terrain: an open chain of points, listed left to right, solid from above.
class EdgeCollider : public ShapeCollider {
  public:
    std::vector<Vec2> points;
    static void describe(Describe<EdgeCollider>& d);

  protected:
    phys::ShapeId make_shape(phys::PhysicsWorld& w, phys::BodyId body, Vec2 offset, float angle,
                             Vec2 scale, const phys::ShapeParams& p) override;
};

// Holds a wheel (connected_body) on this object's body, on a spring along an axis, with a motor
// that can be switched on and off. Speeds are degrees per second; positive turns anticlockwise,
// so a bike facing +x drives forward with a negative speed.
class WheelJoint : public Component {
  public:
    Ref<Rigidbody> connected_body;
    Vec2 anchor;            // on this object, local units
    float axis_angle = 90;  // suspension axis, degrees from +x
    float frequency = 4;    // suspension spring, Hz
    float damping_ratio = 0.7f;
    // Travel of the wheel along the axis from the anchor, [down, up] in units; off unless
    // limit_travel (the spring alone holds the wheel then).
    bool limit_travel = false;
    Vec2 travel{-0.2f, 0.2f};
    bool use_motor = false;
    float motor_speed = 0;  // degrees per second
    float max_motor_torque = 10000;

    void set_motor(bool on, float speed_deg, float max_torque);
    void set_use_motor(bool on);
    float joint_speed() const;

    void start() override { create(); }
    void on_disable() override;
    void on_enable() override;
    void on_destroy() override;
    static void describe(Describe<WheelJoint>& d);

  private:
    void create();
    phys::JointId joint_;
};

void register_physics_types(Registry& r);

}  // namespace zl
