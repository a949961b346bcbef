/*
 * Ties game objects to the Box2D world: components create bodies, shapes and joints in the
 * PhysicsWorld, and each fixed step carries poses both ways and turns contacts into component
 * callbacks. Rigidbodies own moving bodies. A collider puts its shape on the nearest enabled
 * Rigidbody up its parent chain, or on a static body of its own when there is none. The scene
 * holds components by weak pointer and by numeric user id, so a destroyed one simply stops
 * resolving. Within a step the order is fixed: transforms in, simulate, dynamic poses out, then
 * handlers, which therefore see the new positions.
 */
#include "engine/physics/physics_scene.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/scene/content.hpp"

namespace zl {

namespace {

phys::BodyType to_phys(RigidbodyType t) {
    switch (t) {
        case RigidbodyType::Dynamic:
            return phys::BodyType::Dynamic;
        case RigidbodyType::Kinematic:
            return phys::BodyType::Kinematic;
        case RigidbodyType::Static:
            return phys::BodyType::Static;
    }
    // Reached only by a value outside the enum, which is then treated as Dynamic.
    return phys::BodyType::Dynamic;
}

// Null when the component's world has no physics attached. Callers test for that and then do
// nothing or return zero, so these components also work in a world without physics.
PhysicsScene* scene_of(const Component& c) {
    World& w = c.world();
    return w.has_physics() ? &w.physics() : nullptr;
}

// Drops the sign of a mirrored scale, so shape sizes stay positive: (-2, 1) becomes (2, 1).
Vec2 abs2(Vec2 v) {
    return {std::fabs(v.x), std::fabs(v.y)};
}

// Poses are compared with a little slack so float noise in a parent chain does not teleport.
bool moved(Vec2 a, Vec2 b, float ra, float rb) {
    // A shift of 0.0000005 on one axis counts as still, one of 0.001 as a move. Each axis and the
    // rotation are tested on their own.
    return std::fabs(a.x - b.x) > 1e-6f || std::fabs(a.y - b.y) > 1e-6f ||
           std::fabs(ra - rb) > 1e-4f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PhysicsScene

PhysicsScene::PhysicsScene(World& w) : world_(w) {
    // The physics world is built before the scene is published through set_physics, so nobody
    // reaches the scene while phys_ is still null.
    reset();
    w.set_physics(this);
}

PhysicsScene::~PhysicsScene() {
    // Unhooks only itself: if another scene has been set on the world since, that one stays.
    if (world_.has_physics() && &world_.physics() == this) world_.set_physics(nullptr);
}

// Replaces the whole simulation with an empty one built from the project settings, or with default
// layers and gravity when the world has no content. The user table and both tracking lists are
// emptied with it, but last_user_ keeps counting, so an id handed out earlier is not given to
// someone else.
void PhysicsScene::reset() {
    phys::LayerSettings layers;
    Vec2 gravity{0, -9.81f};
    if (world_.has_content()) {
        const ProjectSettings& s = world_.content().settings();
        // Starts at 1 because LayerSettings has already named layer 0.
        for (size_t i = 1; i < s.physics_layers.size(); ++i) layers.add(s.physics_layers[i]);
        // Only false entries are applied, and set_collides is symmetric, so one false is enough to
        // separate a pair: with [1][2] false and [2][1] true, layers 1 and 2 do not collide. Rows
        // may be short or absent; a missing entry leaves the pair colliding.
        for (size_t a = 0; a < s.collides.size(); ++a)
            for (size_t b = 0; b < s.collides[a].size(); ++b)
                if (!s.collides[a][b]) layers.set_collides(int(a), int(b), false);
        gravity = s.gravity;
        world_.time().fixed_delta = s.fixed_step;
        world_.time().max_steps_per_frame = s.max_steps_per_frame;
        world_.time().target_frame_rate = s.target_frame_rate;
    }
    phys_ = std::make_unique<phys::PhysicsWorld>(gravity, std::move(layers));
    users_.clear();
    bodies_.clear();
    own_bodies_.clear();
}

void PhysicsScene::scene_unloading(World&) {
    // Objects are destroyed after this; their components find the world empty and do nothing.
}

// ORs one bit per name: names on layers 1 and 3 give 2 | 8 = 10. An unknown name adds nothing
// beyond its logged error, and an empty list gives 0, which matches no layer.
uint32_t PhysicsScene::layer_mask(std::initializer_list<std::string_view> names) const {
    uint32_t m = 0;
    for (auto n : names) m |= phys_->layers().mask_of(n);
    return m;
}

// The id is what Box2D bodies and shapes carry instead of a pointer, so an event or ray hit can be
// resolved later even if the component has died meanwhile. Callers treat 0 as "not registered
// yet".
uint64_t PhysicsScene::register_user(Component& c) {
    uint64_t id = ++last_user_;
    users_[id] = c.weak_from_this();
    return id;
}

void PhysicsScene::unregister_user(uint64_t id) {
    users_.erase(id);
}

// Null for an unknown id or a destroyed component. The raw pointer does not keep the component
// alive, so use it at once; code that runs handlers must hold the shared pointer instead, as
// dispatch does.
Component* PhysicsScene::user(uint64_t id) const {
    auto it = users_.find(id);
    if (it == users_.end()) return nullptr;
    return it->second.lock().get();
}

void PhysicsScene::track(Rigidbody& rb) {
    bodies_.push_back(rb.weak_from_this());
}
void PhysicsScene::track(ShapeCollider& c) {
    own_bodies_.push_back(c.weak_from_this());
}

// The hit is resolved through the shape's user id, which belongs to the collider, whereas a body's
// user id belongs to its Rigidbody. A hit whose collider is gone is reported as no hit.
std::optional<RaycastHit> PhysicsScene::raycast(Vec2 origin, Vec2 direction, float distance,
                                                uint32_t mask, bool hit_triggers) {
    auto hit = phys_->raycast(origin, direction, distance, mask, hit_triggers);
    if (!hit) return std::nullopt;
    auto* c = dynamic_cast<Collider*>(user(hit->shape_user));
    if (!c) return std::nullopt;
    return RaycastHit{c, hit->point, hit->normal, hit->distance};
}

void PhysicsScene::fixed_step(World&, float dt) {
    // 1. transforms into bodies
    bool gaps = false;
    // Only dead entries set gaps. A living Rigidbody without a body, such as a disabled one, is
    // skipped but stays listed. Erasing waits until both loops are done, so the lists do not
    // change while they are walked.
    for (auto& w : bodies_) {
        auto c = w.lock();
        auto* rb = static_cast<Rigidbody*>(c.get());
        if (!rb || !rb->has_body()) {
            gaps = gaps || !rb;
            continue;
        }
        // Picks up body_type and gravity_scale when they were written directly to the fields,
        // before body_type decides below which way the pose flows.
        rb->apply_fields();
        GameObject& o = rb->object();
        bool dynamic = rb->body_type == RigidbodyType::Dynamic;
        if (dynamic) {
            // A dynamic body belongs to the simulation, so its transform is pushed in only when
            // the version shows that someone else changed it since the last sync. That makes it a
            // teleport.
            if (o.transform_version() != rb->synced_version_) {
                phys_->set_transform(rb->body_, o.position(), o.rotation());
                rb->synced_version_ = o.transform_version();
            }
        } else {
            Vec2 p = o.position();
            float r = o.rotation();
            // Kinematic and static bodies follow their object instead: the two poses are compared,
            // and the body is set only when they differ.
            if (moved(p, phys_->position(rb->body_), r, phys_->angle(rb->body_)))
                phys_->set_transform(rb->body_, p, r);
        }
    }
    // Colliders without a Rigidbody follow their object in the same way, through the static body
    // each one owns.
    for (auto& w : own_bodies_) {
        auto c = w.lock();
        auto* col = static_cast<ShapeCollider*>(c.get());
        if (!col || !phys_->alive(col->own_body_)) {
            gaps = gaps || !col;
            continue;
        }
        GameObject& o = col->object();
        Vec2 p = o.position();
        float r = o.rotation();
        if (moved(p, phys_->position(col->own_body_), r, phys_->angle(col->own_body_)))
            phys_->set_transform(col->own_body_, p, r);
    }
    if (gaps) {
        std::erase_if(bodies_, [](auto& w) { return w.expired(); });
        std::erase_if(own_bodies_, [](auto& w) { return w.expired(); });
    }

    // 2. the step
    phys_->step(dt);

    // 3. dynamic bodies into transforms
    for (auto& w : bodies_) {
        auto c = w.lock();
        auto* rb = static_cast<Rigidbody*>(c.get());
        if (!rb || !rb->has_body() || rb->body_type != RigidbodyType::Dynamic) continue;
        GameObject& o = rb->object();
        o.set_position(phys_->position(rb->body_));
        // With fixed_rotation the object keeps the rotation the game gave it.
        if (!rb->fixed_rotation) o.set_rotation(phys_->angle(rb->body_));
        // Taken after the writes above, so the step's own result is not mistaken for a teleport on
        // the next step.
        rb->synced_version_ = o.transform_version();
    }

    // 4. contacts
    for (auto& e : phys_->take_contacts()) dispatch(e);
}

// Locking both colliders first keeps them alive while handlers run, even if a handler destroys
// one. If either side no longer resolves to a collider, neither side is told.
void PhysicsScene::dispatch(const phys::ContactEvent& e) {
    auto a_keep = users_.count(e.user_a) ? users_[e.user_a].lock() : nullptr;
    auto b_keep = users_.count(e.user_b) ? users_[e.user_b].lock() : nullptr;
    auto* a = dynamic_cast<Collider*>(a_keep.get());
    auto* b = dynamic_cast<Collider*>(b_keep.get());
    if (!a || !b) return;
    // Objects that left the scene during an earlier handler hear nothing more.
    if (!a->object().active_in_hierarchy() || !b->object().active_in_hierarchy()) return;

    auto deliver = [&](Collider& self, Collider& other, Vec2 rel) {
        // Every component of the collider's object, and of its body's object if that differs.
        std::vector<GameObject*> targets{&self.object()};
        // A collider on a child object reports to the child and also to the object holding the
        // Rigidbody, so a script beside the body hears contacts of its child shapes. When both are
        // the same object it is listed once, or its handlers would run twice.
        if (auto* sc = dynamic_cast<ShapeCollider*>(&self))
            if (auto* rb = sc->attached_rigidbody(); rb && &rb->object() != &self.object())
                targets.push_back(&rb->object());
        for (GameObject* o : targets) {
            auto comps = o->components();  // handlers may add or remove components
            for (auto& c : comps) {
                if (!e.trigger) {
                    // Solid contacts are reported only when they begin; triggers report both begin
                    // and end.
                    if (!e.begin) continue;
                    Collision col;
                    col.other = &other.object();
                    col.other_collider = &other;
                    col.self_collider = &self;
                    col.other_tag = other.object().tag;
                    col.relative_velocity = rel;
                    col.point = e.point;
                    c->on_collision_enter(col);
                } else if (e.begin) {
                    c->on_trigger_enter(other);
                } else {
                    c->on_trigger_exit(other);
                }
            }
        }
    };
    // A throwing handler ends delivery of this event for the remaining components, including the
    // other side, but later events of the step still go out.
    try {
        // The event's velocity is a minus b; each side hears the other's velocity relative to it.
        deliver(*a, *b, -e.relative_velocity);
        if (b_keep && a_keep) deliver(*b, *a, e.relative_velocity);
    } catch (const std::exception& ex) {
        log::error("contact handler threw: {}", ex.what());
    }
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

bool Rigidbody::has_body() const {
    auto* s = scene_of(*this);
    return s && s->world().alive(body_);
}

// Does nothing when the body already exists, so any method may call it first. The body must be
// stored in body_ before the colliders are attached at the end, because their attach() calls back
// into ensure_body() and has to find it alive. Colliders under a nearer enabled Rigidbody are left
// to that one.
void Rigidbody::ensure_body() {
    auto* s = scene_of(*this);
    if (!s || s->world().alive(body_)) return;
    auto& w = s->world();
    if (!user_) user_ = s->register_user(*this);
    body_ = w.create_body(to_phys(body_type), object().position(), object().rotation(), user_);
    w.set_gravity_scale(body_, gravity_scale);
    applied_type_ = body_type;
    applied_gravity_ = gravity_scale;
    w.set_fixed_rotation(body_, fixed_rotation);
    w.set_linear_damping(body_, linear_damping);
    w.set_angular_damping(body_, angular_damping);
    if (mass > 0) w.set_mass(body_, mass);
    // The override is needed when either value is set by hand. With an automatic center and
    // inertia 2, nullopt is passed as the center and only the inertia is given.
    if (!auto_center_of_mass || inertia > 0)
        w.set_mass_distribution(
            body_, auto_center_of_mass ? std::nullopt : std::optional<Vec2>(center_of_mass),
            inertia);
    // The body was created at this very pose, so the first fixed step has nothing to push.
    synced_version_ = object().transform_version();
    s->track(*this);
    // Colliders that came first sit on static bodies of their own; move them onto this body.
    for (auto* c : object().get_all_in_children<ShapeCollider>())
        if (c->active_and_enabled() && c->attached_rigidbody() == this) c->attach();
}

// Box2D destroys a body's shapes and joints along with it, so colliders and wheel joints check
// alive() before using the ids they hold.
void Rigidbody::destroy_body() {
    auto* s = scene_of(*this);
    if (!s) return;
    if (s->world().alive(body_)) s->world().destroy_body(body_);
    body_ = {};
}

void Rigidbody::on_enable() {
    ensure_body();
}

void Rigidbody::on_disable() {
    destroy_body();
    // Its colliders go back to bodies of their own while it is off.
    for (auto* c : object().get_all_in_children<ShapeCollider>())
        if (c->active_and_enabled()) c->attach();
}

// The user id outlives disabling and is reused on the next enable; only destruction gives it up.
void Rigidbody::on_destroy() {
    destroy_body();
    if (auto* s = scene_of(*this); s && user_) s->unregister_user(user_);
}

Vec2 Rigidbody::velocity() const {
    auto* s = scene_of(*this);
    return s && has_body() ? s->world().linear_velocity(body_) : Vec2{};
}
// Creates the body if needed, so a velocity set before on_enable is kept. Forces, impulses and
// torques do not do this: without a body they are dropped.
void Rigidbody::set_velocity(Vec2 v) {
    ensure_body();
    if (auto* s = scene_of(*this); s && has_body()) s->world().set_linear_velocity(body_, v);
}
float Rigidbody::angular_velocity() const {
    auto* s = scene_of(*this);
    return s && has_body() ? s->world().angular_velocity(body_) : 0.0f;
}
void Rigidbody::set_angular_velocity(float d) {
    ensure_body();
    if (auto* s = scene_of(*this); s && has_body()) s->world().set_angular_velocity(body_, d);
}
void Rigidbody::add_force(Vec2 f) {
    if (auto* s = scene_of(*this); s && has_body()) s->world().apply_force(body_, f);
}
void Rigidbody::add_impulse(Vec2 i) {
    if (auto* s = scene_of(*this); s && has_body()) s->world().apply_impulse(body_, i);
}
void Rigidbody::add_torque(float t) {
    if (auto* s = scene_of(*this); s && has_body()) s->world().apply_torque(body_, t);
}
void Rigidbody::set_body_type(RigidbodyType t) {
    body_type = t;
    apply_fields();
}
void Rigidbody::set_gravity_scale(float g) {
    gravity_scale = g;
    apply_fields();
}
// Compares with the values last applied, so calling it every step costs nothing when nothing
// changed. Without a body it returns, and ensure_body() reads the fields when it creates one.
void Rigidbody::apply_fields() {
    auto* s = scene_of(*this);
    if (!s || !has_body()) return;
    if (body_type != applied_type_) {
        s->world().set_body_type(body_, to_phys(body_type));
        applied_type_ = body_type;
    }
    if (gravity_scale != applied_gravity_) {
        s->world().set_gravity_scale(body_, gravity_scale);
        applied_gravity_ = gravity_scale;
    }
}

void Rigidbody::describe(Describe<Rigidbody>& d) {
    d.field("body_type", &Rigidbody::body_type)
        .field("gravity_scale", &Rigidbody::gravity_scale)
        .field("mass", &Rigidbody::mass)
        .field("auto_center_of_mass", &Rigidbody::auto_center_of_mass)
        .field("center_of_mass", &Rigidbody::center_of_mass)
        .field("inertia", &Rigidbody::inertia)
        .field("linear_damping", &Rigidbody::linear_damping)
        .field("angular_damping", &Rigidbody::angular_damping)
        .field("fixed_rotation", &Rigidbody::fixed_rotation);
}

// ---------------------------------------------------------------------------------------------
// colliders

Rigidbody* ShapeCollider::attached_rigidbody() const {
    // The search starts at the collider's own object and the nearest enabled Rigidbody wins. A
    // disabled one is passed over and the walk continues to its parents.
    for (const GameObject* o = &object(); o; o = o->parent())
        if (auto* rb = o->get<Rigidbody>(); rb && rb->active_and_enabled()) return rb;
    return nullptr;
}

// Builds the shape afresh from the current fields, and also serves to move a collider between a
// Rigidbody and its own body. The old shape goes first, so a collider has at most one.
void ShapeCollider::attach() {
    auto* s = scene_of(*this);
    if (!s) return;
    detach();
    auto& w = s->world();
    if (!user_) user_ = s->register_user(*this);
    phys::ShapeParams p;
    p.trigger = is_trigger;
    // Layers are bits of a 16-bit word, so an object on layer 20 is treated as 15 and a negative
    // one as 0.
    p.layer = std::clamp(object().layer, 0, 15);
    p.density = density;
    p.friction = friction;
    p.restitution = bounciness;
    p.user = user_;
    GameObject& o = object();
    Vec2 scale = abs2(o.lossy_scale());
    if (Rigidbody* rb = attached_rigidbody()) {
        // A body made just now attaches its colliders, this one too: a second shape here would
        // report every contact twice.
        rb->ensure_body();
        if (w.alive(shape_)) return;
        GameObject& ro = rb->object();
        // The offset goes to world space and then back into the body's frame, which covers any
        // parents in between. With the body at (10, 0) unrotated and an unscaled child at (10, 2),
        // offset (1, 0) becomes (11, 2) in the world and (1, 2) on the body.
        Vec2 world_offset = o.local_to_world().apply(offset);
        Vec2 body_offset = (world_offset - ro.position()).rotated(-ro.rotation());
        shape_ = make_shape(w, rb->body_, body_offset, o.rotation() - ro.rotation(), scale, p);
    } else {
        // The static body takes the object's position and rotation, so only scale is left to
        // apply: offset (1, 0) at scale (2, 1) becomes (2, 0). Its user id is 0 because no
        // Rigidbody stands behind it.
        own_body_ = w.create_body(phys::BodyType::Static, o.position(), o.rotation(), 0);
        shape_ = make_shape(w, own_body_, {offset.x * scale.x, offset.y * scale.y}, 0, scale, p);
        s->track(*this);
    }
}

// Destroys only the body this collider owns; a Rigidbody's body stays and just loses the shape.
// Calling it with nothing attached is harmless.
void ShapeCollider::detach() {
    auto* s = scene_of(*this);
    if (!s) return;
    auto& w = s->world();
    if (w.alive(shape_)) w.destroy_shape(shape_);
    shape_ = {};
    if (w.alive(own_body_)) w.destroy_body(own_body_);
    own_body_ = {};
}

void ShapeCollider::set_trigger(bool t) {
    is_trigger = t;
    if (auto* s = scene_of(*this); s && s->world().alive(shape_)) s->world().set_trigger(shape_, t);
}

phys::ShapeId BoxCollider::make_shape(phys::PhysicsWorld& w, phys::BodyId body, Vec2 offset,
                                      float angle, Vec2 scale, const phys::ShapeParams& p) {
    return w.add_box(body, {size.x * scale.x, size.y * scale.y}, offset, angle, p);
}

// The live shape is rebuilt at the new size. On an inactive collider only the field changes, and
// the next attach() uses it.
void BoxCollider::set_size(Vec2 s) {
    size = s;
    if (active_and_enabled()) attach();
}

phys::ShapeId CircleCollider::make_shape(phys::PhysicsWorld& w, phys::BodyId body, Vec2 offset,
                                         float, Vec2 scale, const phys::ShapeParams& p) {
    // A circle cannot be stretched, so the larger axis decides: radius 0.5 at scale (2, 3) gives
    // 1.5. The angle is ignored because turning a circle about its center changes nothing.
    return w.add_circle(body, radius * std::max(scale.x, scale.y), offset, p);
}

phys::ShapeId EdgeCollider::make_shape(phys::PhysicsWorld& w, phys::BodyId body, Vec2 offset,
                                       float angle, Vec2 scale, const phys::ShapeParams& p) {
    // Box2D chains are solid on the right of their direction: run the points right to left so
    // ground listed left to right holds from above.
    std::vector<Vec2> pts;
    // Each point is scaled, rotated, then offset. Points (0, 0) and (4, 0) at scale (2, 1), angle
    // 0 and offset (0, 1) come out as (8, 1), (0, 1).
    pts.reserve(points.size());
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        pts.push_back(Vec2{it->x * scale.x, it->y * scale.y}.rotated(angle) + offset);
    return w.add_edge_chain(body, pts, p);
}

namespace {
// The fields every collider shares.
template <class C>
Describe<C>& collider_fields(Describe<C>& d) {
    // Returns the same Describe<C>, so each collider can chain its own fields after the shared
    // ones.
    return d.field("offset", &Collider::offset)
        .field("is_trigger", &Collider::is_trigger)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness)
        .field("density", &Collider::density);
}
}  // namespace

void BoxCollider::describe(Describe<BoxCollider>& d) {
    collider_fields(d).field("size", &BoxCollider::size);
}

void CircleCollider::describe(Describe<CircleCollider>& d) {
    collider_fields(d).field("radius", &CircleCollider::radius);
}

void EdgeCollider::describe(Describe<EdgeCollider>& d) {
    collider_fields(d).field("points", &EdgeCollider::points);
}

// ---------------------------------------------------------------------------------------------
// WheelJoint

void WheelJoint::create() {
    // Does nothing while a joint is alive, so repeated calls do not stack joints. A missing
    // Rigidbody on either end is logged and leaves the component without a joint.
    auto* s = scene_of(*this);
    if (!s || s->world().alive(joint_)) return;
    auto* self_rb = object().get<Rigidbody>();
    Rigidbody* wheel = connected_body.get();
    if (!self_rb || !wheel) {
        log::error("wheel joint on \"{}\" needs a Rigidbody on its object and a connected body",
                   object().path());
        return;
    }
    // Both bodies must exist before they can be joined, and either component may not have been
    // enabled yet.
    self_rb->ensure_body();
    wheel->ensure_body();
    phys::WheelParams p;
    p.motor = use_motor;
    p.speed_deg_per_sec = motor_speed;
    p.max_torque = max_motor_torque;
    p.frequency_hz = frequency;
    p.damping_ratio = damping_ratio;
    p.limit = limit_travel;
    p.lower_translation = travel.x;
    p.upper_translation = travel.y;
    Vec2 anchor_world = object().local_to_world().apply(anchor);
    // The axis turns with the object: with axis_angle 0 on an unrotated object it is (1, 0).
    Vec2 axis = Vec2{1, 0}.rotated(axis_angle + object().rotation());
    joint_ = s->world().add_wheel_joint(self_rb->body(), wheel->body(), anchor_world, axis, p);
}

// The fields are stored even without a joint, so one created later starts with these motor values;
// a live joint is changed at once.
void WheelJoint::set_motor(bool on, float speed_deg, float max_torque) {
    use_motor = on;
    motor_speed = speed_deg;
    max_motor_torque = max_torque;
    if (auto* s = scene_of(*this); s && s->world().alive(joint_))
        s->world().set_motor(joint_, on, speed_deg, max_torque);
}

void WheelJoint::set_use_motor(bool on) {
    set_motor(on, motor_speed, max_motor_torque);
}

float WheelJoint::joint_speed() const {
    auto* s = scene_of(*this);
    return s && s->world().alive(joint_) ? s->world().joint_speed(joint_) : 0.0f;
}

// Before the component has started, enabling creates nothing; this branch rebuilds the joint when
// it is switched on again later.
void WheelJoint::on_enable() {
    if (started()) create();
}

// The joint may already have gone with one of its bodies, hence the alive() check. Clearing the id
// makes a second call, such as the one from on_destroy(), do nothing.
void WheelJoint::on_disable() {
    if (auto* s = scene_of(*this); s && s->world().alive(joint_)) s->world().destroy_joint(joint_);
    joint_ = {};
}

void WheelJoint::on_destroy() {
    on_disable();
}

void WheelJoint::describe(Describe<WheelJoint>& d) {
    d.field("connected_body", &WheelJoint::connected_body)
        .field("anchor", &WheelJoint::anchor)
        .field("axis_angle", &WheelJoint::axis_angle)
        .field("frequency", &WheelJoint::frequency)
        .field("damping_ratio", &WheelJoint::damping_ratio)
        .field("limit_travel", &WheelJoint::limit_travel)
        .field("travel", &WheelJoint::travel)
        .field("use_motor", &WheelJoint::use_motor)
        .field("motor_speed", &WheelJoint::motor_speed)
        .field("max_motor_torque", &WheelJoint::max_motor_torque);
}

void register_physics_types(Registry& r) {
    r.add<Rigidbody>("Rigidbody");
    r.add<BoxCollider>("BoxCollider");
    r.add<CircleCollider>("CircleCollider");
    r.add<EdgeCollider>("EdgeCollider");
    r.add<WheelJoint>("WheelJoint");
}

}  // namespace zl
