/*
 * Wraps a Box2D world behind value ids, so callers hold an index and a generation instead of Box2D
 * pointers. Bodies, shapes and wheel joints live in pools inside Impl, and each Box2D object
 * carries its slot index as user data, which leads from a callback or query back to the slot.
 * Contacts are only recorded, by Box2D's listener calls and by a separate pass over trigger pairs
 * without a dynamic body, and the caller collects them with take_contacts. Calls that create,
 * destroy, move or rebuild things are refused while a step runs. Bad numbers are logged and then
 * either replaced by a default, mostly on creation, or ignored.
 */
#include "engine/physics/physics_world.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.hpp"

// Box2D times every step and every island solve for its profile (b2World::GetProfile), which
// nothing here reads: each timer asks the system clock, a tenth of a headless ride's time. These
// definitions stand in for the shared library's own (the dynamic linker binds its calls to the
// program's symbols first), so its timers cost nothing and read zero. Desktop only: the phone's
// build links Box2D its own way and keeps the library's timers.
#if !defined(__ANDROID__)
b2Timer::b2Timer() {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const {
    return 0;
}
#endif

namespace zl::phys {

namespace {

b2Vec2 to_b2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 from_b2(const b2Vec2& v) {
    return {v.x, v.y};
}
bool finite(float f) {
    return std::isfinite(f);
}
bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Callers check valid_type first, because a value cast from an int can lie outside the enum. The
// return after the switch covers such a value with a static body, the one kind that does not move.
b2BodyType to_b2(BodyType t) {
    switch (t) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            return b2_dynamicBody;
    }
    return b2_staticBody;
}

BodyType from_b2(b2BodyType t) {
    switch (t) {
        case b2_staticBody:
            return BodyType::Static;
        case b2_kinematicBody:
            return BodyType::Kinematic;
        case b2_dynamicBody:
            return BodyType::Dynamic;
    }
    return BodyType::Static;
}

// An enum class variable can hold a number that names none of its values, for example after a cast
// from an int, so a type passed in from outside is tested before it is used.
bool valid_type(BodyType t) {
    return t == BodyType::Static || t == BodyType::Kinematic || t == BodyType::Dynamic;
}

// Smallest box side we hand to Box2D: its mass computation refuses (asserts on) zero area.
constexpr float kMinBoxSide = 0.01f;
// Neighbouring chain points closer than this are dropped: Box2D asserts on them.
constexpr float kMinChainSegment = 0.006f;

// Remembered per shape because a b2Shape has to be downcast to its exact class before its geometry
// is edited: set_box, resize_box and set_circle compare the kind before their static_cast.
enum class ShapeKind { Box, Circle, Chain };

// A body's place in the pool. The overrides are kept here as well as in Box2D, because Box2D
// forgets them whenever it recomputes the mass from the shapes.
struct BodySlot {
    // Null marks a free slot; Pool::get treats such a slot as dead even if the generation matches.
    b2Body* body = nullptr;
    uint32_t generation = 1;
    uint64_t user = 0;
    float mass_override = 0;  // kg; 0 = from shape densities
    bool center_override = false;
    b2Vec2 center{0, 0};         // body-local, when center_override
    float inertia_override = 0;  // kg*m^2 about the centre; 0 = from the shapes
    b2Transform seen;            // kinematic bodies: where the last pair update saw them
};

// A shape's place in the pool. The fixture pointer can change during the slot's life, since
// rebuild_fixture swaps it, so go through the slot each time and don't keep the pointer.
struct ShapeSlot {
    b2Fixture* fixture = nullptr;
    uint32_t generation = 1;
    uint64_t user = 0;
    uint32_t body_index = 0;
    int layer = 0;
    // A disabled shape keeps its fixture, its id and its share of the body's mass; only its filter
    // is zeroed and queries skip it.
    bool enabled = true;
    ShapeKind kind = ShapeKind::Box;
    bool pairs_stale = false;  // queued in Impl::stale_shapes
};

struct JointSlot {
    b2WheelJoint* joint = nullptr;
    uint32_t generation = 1;
};

// Slots are reused last-freed-first, so the same sequence of calls gives the same ids.
template <class Slot>
struct Pool {
    std::vector<Slot> slots;
    std::vector<uint32_t> free_list;

    // Adding a slot can move the whole vector, so take references into slots only after acquire
    // has returned. The slot is not live until the caller stores its Box2D pointer.
    uint32_t acquire() {
        if (!free_list.empty()) {
            uint32_t i = free_list.back();
            free_list.pop_back();
            return i;
        }
        slots.emplace_back();
        return static_cast<uint32_t>(slots.size() - 1);
    }
    // Clears the slot and raises its generation so that old ids stop matching. For example, slot 3
    // at generation 1 becomes generation 2, and a leftover id 3:1 is then rejected by get. On
    // overflow the count goes to 1 and skips 0.
    void release(uint32_t i) {
        uint32_t next_gen = slots[i].generation + 1;
        slots[i] = Slot{};
        slots[i].generation = next_gen == 0 ? 1 : next_gen;
        free_list.push_back(i);
    }
    template <class Tag>
    Slot* get(Id<Tag> id) {
        // Three tests make an id good: it lies in range, its generation is the slot's current one,
        // and the slot holds a Box2D object. The result points into the vector, so it must not be
        // held across an acquire.
        if (!id.valid() || id.index >= slots.size()) return nullptr;
        Slot& s = slots[id.index];
        return s.generation == id.generation && live(s) ? &s : nullptr;
    }
    template <class Tag>
    const Slot* get(Id<Tag> id) const {
        // Shares the lookup of the mutable overload; that one changes nothing itself, so casting
        // the const away here is harmless.
        return const_cast<Pool*>(this)->get(id);
    }
    static bool live(const BodySlot& s) { return s.body != nullptr; }
    static bool live(const ShapeSlot& s) { return s.fixture != nullptr; }
    static bool live(const JointSlot& s) { return s.joint != nullptr; }
};

// The user data field holds the slot index as a plain number, not an address. It is set in the
// fixture definition, so it can be read as soon as the fixture exists.
uint32_t index_of(const b2Fixture* f) {
    return static_cast<uint32_t>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Collects what the broadphase reports. Its boxes are larger than the shapes, so the list holds
// candidates and the users of this class run an exact test afterwards.
struct GatherFixtures final : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
        found.push_back(f);
        return true;
    }
    // A fixture with several proxies (chains) is reported once per proxy.
    void sort_unique() {
        // Ordering by slot index rather than by address keeps results independent of where
        // fixtures were allocated and of the tree's layout. It also puts repeats of one fixture
        // side by side, which unique needs.
        std::sort(found.begin(), found.end(),
                  [](b2Fixture* a, b2Fixture* b) { return index_of(a) < index_of(b); });
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
};

// Exact test at the bodies' current transforms. A box or circle has one child and a chain has one
// per segment, so a chain is tested segment by segment until one touches.
bool shapes_overlap(const b2Fixture* a, const b2Fixture* b) {
    const b2Shape* sa = a->GetShape();
    const b2Shape* sb = b->GetShape();
    const b2Transform& xa = a->GetBody()->GetTransform();
    const b2Transform& xb = b->GetBody()->GetTransform();
    for (int32 ca = 0; ca < sa->GetChildCount(); ++ca)
        for (int32 cb = 0; cb < sb->GetChildCount(); ++cb)
            if (b2TestOverlap(sa, ca, sb, cb, xa, xb)) return true;
    return false;
}

}  // namespace

// A pair of shapes whose touching we track ourselves: Box2D makes no contact between two
// non-dynamic bodies, yet a trigger moved by its transform must still notice such partners.
struct ManualPair {
    // The fixed order gives each pair one spelling: shapes 7 and 2 are stored as (2, 7) whichever
    // was found first. Sorting, removing repeats and set_difference depend on that.
    ShapeId a, b;  // a.index < b.index
    auto operator<=>(const ManualPair&) const = default;
};

// Owns the Box2D world and the slots behind the ids, and is the world's contact listener. b2World
// keeps its raw address, so the object must stay where it was built; PhysicsWorld holds it through
// a unique_ptr, and moving that leaves the address alone.
struct PhysicsWorld::Impl final : b2ContactListener {
    b2World world;
    LayerSettings layers;
    Pool<BodySlot> bodies;
    Pool<ShapeSlot> shapes;
    Pool<JointSlot> joints;
    // Gathered until take_contacts empties it. Besides those of a step it holds the end events
    // caused by destroying, retyping or rebuilding things between steps.
    std::vector<ContactEvent> events;
    std::vector<ManualPair> manual_pairs;  // sorted
    // Shapes whose non-dynamic pairs may have changed since the last update (moved, reshaped,
    // refiltered, new, or their body changed type); only these are looked at again.
    std::vector<uint32_t> stale_shapes;
    std::vector<uint32_t> kinematic_bodies;  // sorted body indices; dead or retyped ones linger
    std::vector<ManualPair> pairs_now, pairs_ended, pairs_begun;  // scratch for the update
    GatherFixtures pair_gather;
    // True only while b2World::Step runs; refuse_in_step reads it.
    bool in_step = false;

    Impl(Vec2 gravity, LayerSettings l) : world(to_b2(gravity)), layers(std::move(l)) {
        world.SetContactListener(this);
    }
    // The world is declared first and so destroyed last, after the slots and events. Detaching the
    // listener keeps the world from calling into members that are already gone.
    ~Impl() override { world.SetContactListener(nullptr); }

    // --- lookups that log when the caller holds a dead id ---
    b2Body* body(BodyId id, const char* what) const {
        const BodySlot* s = bodies.get(id);
        if (!s)
            log::error("physics: {} on a dead or invalid body ({}:{})", what, id.index,
                       id.generation);
        return s ? s->body : nullptr;
    }
    ShapeSlot* shape(ShapeId id, const char* what) {
        ShapeSlot* s = shapes.get(id);
        if (!s)
            log::error("physics: {} on a dead or invalid shape ({}:{})", what, id.index,
                       id.generation);
        return s;
    }
    const ShapeSlot* shape(ShapeId id, const char* what) const {
        return const_cast<Impl*>(this)->shape(id, what);
    }
    b2WheelJoint* joint(JointId id, const char* what) const {
        const JointSlot* s = joints.get(id);
        if (!s)
            log::error("physics: {} on a dead or invalid joint ({}:{})", what, id.index,
                       id.generation);
        return s ? s->joint : nullptr;
    }
    // Box2D locks its world during Step and cannot create, destroy or move bodies then. Callers
    // return at once on true, so the request is dropped, not postponed.
    bool refuse_in_step(const char* what) const {
        if (in_step) log::error("physics: {} during step() is not allowed; ignored", what);
        return in_step;
    }

    // Combines the index in the fixture with the slot's current generation, so it is right only
    // while the slot still belongs to that fixture. This is why slots are released after Box2D has
    // reported the end contacts.
    ShapeId shape_id(const b2Fixture* f) const {
        uint32_t i = index_of(f);
        return {i, shapes.slots[i].generation};
    }
    BodyId body_id(const b2Body* b) const {
        auto i = static_cast<uint32_t>(const_cast<b2Body*>(b)->GetUserData().pointer);
        return {i, bodies.slots[i].generation};
    }

    // Reads the slot's enabled and layer, so both must be set before the call. Box2D's default
    // filter wants each side's category in the other's mask, so zero bits on one side are enough
    // to rule out a pair.
    b2Filter filter_for(const ShapeSlot& s) const {
        b2Filter f;
        f.groupIndex = 0;
        if (s.enabled) {
            f.categoryBits = LayerSettings::category_bits(s.layer);
            f.maskBits = layers.mask_bits(s.layer);
        } else {
            f.categoryBits = 0;
            f.maskBits = 0;
        }
        return f;
    }
    // The mask has one bit per layer. With mask 5 (binary 101), layer 2 gives 5 >> 2 = 1 and
    // passes, while layer 1 gives 5 >> 1 = 2, whose lowest bit is 0, and fails.
    bool passes_query(const ShapeSlot& s, uint32_t layer_mask, bool hit_triggers) const {
        if (!s.enabled) return false;
        if (!hit_triggers && s.fixture->IsSensor()) return false;
        return (layer_mask >> s.layer) & 1u;
    }

    // Box2D recomputes mass whenever shapes change; an override is laid back on top.
    void apply_mass_override(BodySlot& s) {
        // Needed after each operation that makes Box2D recompute the mass: adding, removing or
        // reshaping a shape, a new density, a new body type, or a change of fixed rotation.
        // Calling it again with nothing changed gives the same result.
        bool any = s.mass_override > 0 || s.center_override || s.inertia_override > 0;
        if (!any || s.body->GetType() != b2_dynamicBody) return;
        b2MassData md;
        s.body->GetMassData(&md);
        // Only the mass is overridden here. The inertia about the body origin scales with it,
        // because both of its parts, the spin about the centre and the mass times squared offset,
        // are proportional to mass. Shapes of 2 kg with inertia 4 under an override of 6 kg get
        // ratio 3 and inertia 12.
        if (!s.center_override && s.inertia_override <= 0) {
            float ratio = md.mass > 0 ? s.mass_override / md.mass : 1.0f;
            md.mass = s.mass_override;
            md.I *= ratio;
            // Inertia about the centre must stay positive or Box2D asserts.
            if (md.I - md.mass * b2Dot(md.center, md.center) <= 0) md.I = 0;
            s.body->SetMassData(&md);
            return;
        }
        // With no mass from the shapes there is nothing to scale from, and the division below
        // would be by zero, so centre and inertia overrides wait until a shape brings mass.
        if (md.mass <= 0) return;
        float mass = s.mass_override > 0 ? s.mass_override : md.mass;
        // Box2D keeps the inertia about the body origin; work about the centre of mass.
        float about_center = md.I - md.mass * b2Dot(md.center, md.center);
        // Traced: 2 kg at centre (1, 0) with inertia 5 about the origin leaves 5 - 2 * 1 = 3 about
        // the centre. An override to 4 kg doubles that to 6. If the centre is then set to (0,
        // 0.5), the inertia handed back is 6 + 4 * 0.25 = 7.
        about_center *= mass / md.mass;
        if (s.inertia_override > 0) about_center = s.inertia_override;
        if (s.center_override) md.center = s.center;
        md.mass = mass;
        // Inertia about the centre must stay positive or Box2D asserts.
        md.I = about_center > 0 ? about_center + mass * b2Dot(md.center, md.center) : 0;
        s.body->SetMassData(&md);
    }
    void apply_mass_override(b2Body* b) {
        apply_mass_override(bodies.slots[b->GetUserData().pointer]);
    }

    // Both fixtures and their slots must still be alive, because users, bodies and velocities are
    // read from them here. The result is a copy, so the event stays readable after its shapes are
    // gone. Hand-tracked pairs pass a null contact and so get no point or normal.
    ContactEvent make_event(const b2Fixture* fa, const b2Fixture* fb, bool begin,
                            b2Contact* contact) const {
        const ShapeSlot& sa = shapes.slots[index_of(fa)];
        const ShapeSlot& sb = shapes.slots[index_of(fb)];
        const b2Body* ba = fa->GetBody();
        const b2Body* bb = fb->GetBody();
        ContactEvent e;
        e.a = shape_id(fa);
        e.b = shape_id(fb);
        e.body_a = body_id(ba);
        e.body_b = body_id(bb);
        e.user_a = sa.user;
        e.user_b = sb.user;
        e.body_user_a = bodies.slots[e.body_a.index].user;
        e.body_user_b = bodies.slots[e.body_b.index].user;
        e.trigger = fa->IsSensor() || fb->IsSensor();
        e.begin = begin;
        // A's velocity minus B's, measured at the centres of mass. It stays that way for triggers
        // and for contacts without manifold points, and is replaced below when there is a point.
        e.relative_velocity = from_b2(ba->GetLinearVelocity() - bb->GetLinearVelocity());
        if (contact && !e.trigger && contact->GetManifold()->pointCount > 0) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            int n = contact->GetManifold()->pointCount;
            b2Vec2 p = wm.points[0];
            // Two flat sides touch in two points, and their midpoint is reported: (0, 0) and (2,
            // 0) give (1, 0).
            if (n > 1) p = 0.5f * (wm.points[0] + wm.points[1]);
            e.has_point = true;
            e.point = from_b2(p);
            e.normal = from_b2(wm.normal);
            // Velocities at the contact point include each body's spin, so a wheel spinning in
            // place still shows the speed of its rim.
            e.relative_velocity = from_b2(ba->GetLinearVelocityFromWorldPoint(p) -
                                          bb->GetLinearVelocityFromWorldPoint(p));
        }
        return e;
    }

    // Box2D calls these inside Step (and inside DestroyBody/DestroyFixture/SetType): we only
    // record, never dispatch.
    void BeginContact(b2Contact* c) override {
        events.push_back(make_event(c->GetFixtureA(), c->GetFixtureB(), true, c));
    }
    void EndContact(b2Contact* c) override {
        events.push_back(make_event(c->GetFixtureA(), c->GetFixtureB(), false, c));
    }

    // Ends (with events) every tracked non-dynamic pair that involves this shape.
    void end_manual_pairs_of(uint32_t shape_index) {
        auto it =
            std::remove_if(manual_pairs.begin(), manual_pairs.end(), [&](const ManualPair& p) {
                if (p.a.index != shape_index && p.b.index != shape_index) return false;
                // The event is built through the slots' fixtures, so this has to run before either
                // fixture is destroyed. remove_if keeps the order of the pairs that stay, so
                // manual_pairs remains sorted.
                events.push_back(make_event(shapes.slots[p.a.index].fixture,
                                            shapes.slots[p.b.index].fixture, false, nullptr));
                return true;
            });
        manual_pairs.erase(it, manual_pairs.end());
    }
    void end_manual_pairs_of(b2Body* b) {
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            end_manual_pairs_of(index_of(f));
    }

    // Queues a shape for the next update_manual_pairs. The flag keeps a shape that changes many
    // times between steps from being queued each time.
    void mark_stale(uint32_t shape_index) {
        ShapeSlot& s = shapes.slots[shape_index];
        if (s.pairs_stale) return;
        s.pairs_stale = true;
        stale_shapes.push_back(shape_index);
    }
    void mark_stale(b2Body* b) {
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) mark_stale(index_of(f));
    }
    void mark_all_stale() {
        for (uint32_t i = 0; i < shapes.slots.size(); ++i)
            if (shapes.slots[i].fixture) mark_stale(i);
    }
    // Call after the body has its type. The current pose is stored as already seen, so a body that
    // has just become kinematic does not count as moved; its shapes are queued separately.
    // Insertion at the lower bound keeps the list sorted and free of repeats.
    void note_body_type(uint32_t body_index) {
        BodySlot& s = bodies.slots[body_index];
        if (s.body->GetType() != b2_kinematicBody) return;
        s.seen = s.body->GetTransform();
        auto it = std::lower_bound(kinematic_bodies.begin(), kinematic_bodies.end(), body_index);
        if (it == kinematic_bodies.end() || *it != body_index)
            kinematic_bodies.insert(it, body_index);
    }

    // Whether a trigger `t` and a shape `o` form a pair Box2D never makes: neither body dynamic,
    // not both static, both enabled, layers that collide, not two chains, and overlapping.
    bool manual_pair(const ShapeSlot& t, const ShapeSlot& o) const {
        // The sensor test applies to t alone, so callers try both orders. For example, a kinematic
        // trigger against a static wall passes only with the trigger as t. The cheap tests come
        // first and the geometric one last.
        if (!t.enabled || !o.enabled || !t.fixture->IsSensor()) return false;
        const b2Body* tb = t.fixture->GetBody();
        const b2Body* ob = o.fixture->GetBody();
        if (ob == tb || tb->GetType() == b2_dynamicBody || ob->GetType() == b2_dynamicBody)
            return false;
        if (ob->GetType() == b2_staticBody && tb->GetType() == b2_staticBody) return false;
        if (!layers.collides(t.layer, o.layer)) return false;
        if (t.kind == ShapeKind::Chain && o.kind == ShapeKind::Chain) return false;
        return shapes_overlap(t.fixture, o.fixture);
    }

    // Keeps the trigger pairs where neither body is dynamic and not both are static, which Box2D
    // never pairs, and reports begins and ends against last step's set. A pair's touching
    // depends only on its two shapes (where they are, their geometry, flags and bodies' types),
    // so only pairs with a shape that changed are looked for again, around that shape, both as
    // the trigger and as the other.
    void update_manual_pairs() {
        // Kinematic bodies move during the step without telling us.
        size_t keep = 0;
        // Compacts the list in place: keep never runs ahead of the element being read, so dead and
        // retyped bodies drop out without a second vector. The resize has to wait until the loop
        // is over.
        for (uint32_t bi : kinematic_bodies) {
            BodySlot& bs = bodies.slots[bi];
            if (!bs.body || bs.body->GetType() != b2_kinematicBody) continue;
            kinematic_bodies[keep++] = bi;
            const b2Transform& x = bs.body->GetTransform();
            // An exact comparison is intended: a body that did not move has the very same
            // transform, and any difference at all makes its shapes stale.
            if (x.p.x == bs.seen.p.x && x.p.y == bs.seen.p.y && x.q.s == bs.seen.q.s &&
                x.q.c == bs.seen.q.c)
                continue;
            bs.seen = x;
            mark_stale(bs.body);
        }
        kinematic_bodies.resize(keep);
        // With nothing changed the pair set stays as it is, so a scene at rest costs only the walk
        // over kinematic bodies.
        if (stale_shapes.empty()) return;

        // Sorted for the binary search below. Repeats can occur despite the flag: a shape
        // destroyed while queued has its slot reset, and the next shape in that slot queues the
        // same index again.
        std::sort(stale_shapes.begin(), stale_shapes.end());
        stale_shapes.erase(std::unique(stale_shapes.begin(), stale_shapes.end()),
                           stale_shapes.end());
        for (uint32_t i : stale_shapes) shapes.slots[i].pairs_stale = false;
        auto stale = [&](uint32_t i) {
            return std::binary_search(stale_shapes.begin(), stale_shapes.end(), i);
        };
        std::vector<ManualPair>& now = pairs_now;
        now.clear();
        // Pairs with no stale shape are carried over untested, the rest must be found again. With
        // pairs (1, 4) and (2, 7) and only shape 4 stale, (2, 7) is copied and the surroundings of
        // 4 are searched. If 1 still overlaps 4, (1, 4) returns and produces no event.
        for (const ManualPair& p : manual_pairs)
            if (!stale(p.a.index) && !stale(p.b.index)) now.push_back(p);

        GatherFixtures& gather = pair_gather;
        for (uint32_t i : stale_shapes) {
            const ShapeSlot& s = shapes.slots[i];
            // The slot may have been freed since it was queued. A disabled shape, or below one on
            // a dynamic body, adds no pairs here, so pairs it had before show up as ended.
            if (!s.fixture || !s.enabled) continue;
            const b2Body* body = s.fixture->GetBody();
            if (body->GetType() == b2_dynamicBody) continue;
            const b2Shape* shape = s.fixture->GetShape();
            gather.found.clear();
            for (int32 c = 0; c < shape->GetChildCount(); ++c) {
                b2AABB box;
                shape->ComputeAABB(&box, body->GetTransform(), c);
                // Results pile up over the children of a chain, one query per segment, and are
                // cleaned of repeats once afterwards.
                world.QueryAABB(&gather, box);
            }
            gather.sort_unique();
            for (b2Fixture* other : gather.found) {
                const ShapeSlot& os = shapes.slots[index_of(other)];
                if (!manual_pair(s, os) && !manual_pair(os, s)) continue;
                ManualPair p{shape_id(s.fixture), shape_id(other)};
                if (p.b.index < p.a.index) std::swap(p.a, p.b);
                now.push_back(p);
            }
        }
        stale_shapes.clear();
        // When both shapes of a pair are stale, the pair is found from either side and stored
        // twice. The comparison below also needs both lists sorted.
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());

        pairs_ended.clear();
        pairs_begun.clear();
        // What was there and is gone has ended, and what is there and was not has begun. Pairs in
        // both lists are silent, so a lasting overlap is reported once at its start and once at
        // its end.
        std::set_difference(manual_pairs.begin(), manual_pairs.end(), now.begin(), now.end(),
                            std::back_inserter(pairs_ended));
        std::set_difference(now.begin(), now.end(), manual_pairs.begin(), manual_pairs.end(),
                            std::back_inserter(pairs_begun));
        // These fixtures are still alive because destroy_shape and destroy_body remove the pairs
        // of a shape, with their events, before the fixture goes.
        for (const ManualPair& p : pairs_ended)
            events.push_back(make_event(shapes.slots[p.a.index].fixture,
                                        shapes.slots[p.b.index].fixture, false, nullptr));
        for (const ManualPair& p : pairs_begun)
            events.push_back(make_event(shapes.slots[p.a.index].fixture,
                                        shapes.slots[p.b.index].fixture, true, nullptr));
        // The old set becomes scratch space for the next update, which reuses its memory instead
        // of allocating.
        std::swap(manual_pairs, now);
    }

    // The common path of the three add_ calls. A running step or a dead body yields an invalid id
    // and creates nothing, while a bad parameter is replaced, so a shape still appears. The
    // geometry may be a local of the caller, since CreateFixture clones it.
    ShapeId add_fixture(BodyId body_id_, const b2Shape& shape, ShapeKind kind,
                        const ShapeParams& p_in, const char* what) {
        if (refuse_in_step(what)) return {};
        b2Body* b = body(body_id_, what);
        if (!b) return {};
        ShapeParams p = p_in;
        if (!LayerSettings::valid_index(p.layer)) {
            log::error("physics: {} with layer {} out of range 0..{}, using 0", what, p.layer,
                       kMaxLayers - 1);
            p.layer = 0;
        }
        if (!finite(p.density) || p.density < 0) {
            log::error("physics: {} with density {}, using 1", what, p.density);
            p.density = 1;
        }
        if (!finite(p.friction) || p.friction < 0) {
            log::error("physics: {} with friction {}, using 0.6", what, p.friction);
            p.friction = 0.6f;
        }
        if (!finite(p.restitution) || p.restitution < 0) {
            log::error("physics: {} with restitution {}, using 0", what, p.restitution);
            p.restitution = 0;
        }
        // From here on nothing may return early, or the slot would stay taken without a fixture.
        // The fields are filled before filter_for, which reads layer and enabled from the slot.
        uint32_t idx = shapes.acquire();
        ShapeSlot& s = shapes.slots[idx];
        s.user = p.user;
        s.body_index = body_id_.index;
        s.layer = p.layer;
        s.enabled = true;
        s.kind = kind;
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = p.density;
        fd.friction = p.friction;
        fd.restitution = p.restitution;
        fd.isSensor = p.trigger;
        fd.filter = filter_for(s);
        fd.userData.pointer = idx;
        s.fixture = b->CreateFixture(&fd);
        // CreateFixture has just recomputed the mass from the shapes, which wiped any override, so
        // it goes back on before the body is woken and steps.
        apply_mass_override(b);
        wake_overlapping(s.fixture);
        mark_stale(idx);
        return {idx, s.generation};
    }

    // Box2D has no way to change a fixture's nature in place with its contacts ended, so the
    // fixture is rebuilt under the same slot (same ShapeId).
    void rebuild_fixture(ShapeSlot& s, bool sensor) {
        b2Fixture* old = s.fixture;
        b2Body* b = old->GetBody();
        uint32_t idx = index_of(old);
        // Done first, while the slot still points at the old fixture. If the shape still qualifies
        // afterwards, being marked stale lets the next update begin the pair again, so listeners
        // see an end followed by a begin.
        end_manual_pairs_of(idx);
        b2FixtureDef fd;
        fd.shape = old->GetShape();  // cloned by CreateFixture
        fd.density = old->GetDensity();
        fd.friction = old->GetFriction();
        fd.restitution = old->GetRestitution();
        fd.restitutionThreshold = old->GetRestitutionThreshold();
        fd.isSensor = sensor;
        // Copying the filter carries the disabled state along: a disabled shape's zero bits stay
        // zero on the new fixture.
        fd.filter = old->GetFilterData();
        fd.userData.pointer = idx;
        // The new fixture must exist before the old one is destroyed, because fd.shape still
        // points into the old one. For a moment both carry the same slot index.
        b2Fixture* fresh = b->CreateFixture(&fd);
        b->DestroyFixture(old);  // ends old contacts while the slot still names this shape
        s.fixture = fresh;
        apply_mass_override(b);
        wake_overlapping(fresh);
        mark_stale(idx);
    }

    // Closest hit among shapes that pass the query filter.
    struct ClosestRay final : b2RayCastCallback {
        const Impl* w = nullptr;
        uint32_t mask = 0;
        bool triggers = true;
        b2Fixture* hit = nullptr;
        b2Vec2 point, normal;
        float fraction = 1;

        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
            // Returning -1 tells Box2D to ignore this fixture and carry on with the full ray, so a
            // filtered shape neither blocks nor shortens it.
            if (!w->passes_query(w->shapes.slots[index_of(f)], mask, triggers)) return -1;
            // Box2D does not report hits in order of distance. Since each accepted hit clips the
            // ray, a later report is closer and simply replaces the earlier one: a hit at 0.5
            // followed by one at 0.3 leaves 0.3.
            hit = f;
            point = p;
            normal = n;
            fraction = frac;
            return frac;  // clip the ray: only closer hits may follow
        }
    };

    // Box2D only updates contacts of awake bodies, and a new or re-enabled shape on a static
    // body would never be noticed by a sleeping body resting inside it: wake what it overlaps.
    struct WakeFixtures final : b2QueryCallback {
        bool ReportFixture(b2Fixture* f) override {
            f->GetBody()->SetAwake(true);
            return true;
        }
    };
    // Needs the fixture's proxies and transform to be current. The walk uses the enlarged
    // broadphase boxes, so a near neighbour may be woken too, which costs a little work but
    // changes no contact.
    void wake_overlapping(b2Fixture* f) {
        WakeFixtures wake;
        const b2Shape* shape = f->GetShape();
        for (int32 c = 0; c < shape->GetChildCount(); ++c) {
            b2AABB box;
            shape->ComputeAABB(&box, f->GetBody()->GetTransform(), c);
            world.QueryAABB(&wake, box);
        }
        f->GetBody()->SetAwake(true);
    }
    void wake_overlapping(b2Body* b) {
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) wake_overlapping(f);
    }

    // Wakes what the body leaves and what it arrives in, so resting bodies notice either way.
    // A body set where it already is wakes the same bodies twice: once is enough, and it keeps
    // its pairs.
    // A move wakes, for each shape's part, what overlaps it where it was or where it arrives:
    // one broadphase walk over both boxes together, keeping the proxies that meet either.
    void teleport(b2Body* b, b2Vec2 pos, float angle_rad) {
        // Compares angles as raw numbers, so a full turn more counts as a move although the pose
        // looks the same.
        bool moves = pos.x != b->GetPosition().x || pos.y != b->GetPosition().y ||
                     angle_rad != b->GetAngle();
        if (!moves) {
            wake_overlapping(b);
            b->SetTransform(pos, angle_rad);
            return;
        }
        std::vector<b2AABB>& from = teleport_boxes;
        from.clear();
        // The old boxes must be taken before SetTransform, since afterwards the body's old place
        // can no longer be read.
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            for (int32 c = 0; c < f->GetShape()->GetChildCount(); ++c) {
                b2AABB box;
                f->GetShape()->ComputeAABB(&box, b->GetTransform(), c);
                from.push_back(box);
            }
        b->SetTransform(pos, angle_rad);
        WakeEither wake;
        wake.broadphase = &world.GetContactManager().m_broadPhase;
        // Runs over fixtures and children in the same order as the loop that filled the boxes.
        // SetTransform leaves the fixture list alone, so index i names the same shape part both
        // times.
        size_t i = 0;
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            for (int32 c = 0; c < f->GetShape()->GetChildCount(); ++c, ++i) {
                wake.was = from[i];
                f->GetShape()->ComputeAABB(&wake.is, b->GetTransform(), c);
                b2AABB both;
                // The combined box also spans the gap between the two places, so the callback
                // tests again. Moving from x 0..1 to x 100..101 walks 0..101, yet a body resting
                // at x 50 meets neither box and stays asleep.
                both.Combine(wake.was, wake.is);
                wake.broadphase->Query(&wake, both);
            }
        b->SetAwake(true);
        mark_stale(b);
    }
    // The query object for teleport, called by the broadphase directly rather than through
    // b2World. It returns true throughout so that the walk goes on to the last candidate.
    struct WakeEither {
        const b2BroadPhase* broadphase = nullptr;
        b2AABB was, is;
        bool QueryCallback(int32 proxy) {
            const b2AABB& fat = broadphase->GetFatAABB(proxy);
            if (b2TestOverlap(fat, was) || b2TestOverlap(fat, is))
                static_cast<b2FixtureProxy*>(broadphase->GetUserData(proxy))
                    ->fixture->GetBody()
                    ->SetAwake(true);
            return true;
        }
    };
    std::vector<b2AABB> teleport_boxes;

    // Box2D pairs touched proxies at the end of a step, after it updated contacts, so a
    // refiltered shape would begin touching only one step late. Re-setting a body's transform
    // makes the next step look for new pairs first ("contacts are updated on the next Step").
    void find_pairs_first_next_step(b2Body* b) { b->SetTransform(b->GetPosition(), b->GetAngle()); }

    // Expects the slot's new layer or enabled flag to be in place. Neighbours are woken first so
    // that a body resting on the shape takes part in the next step and notices when the contact is
    // dropped.
    void refilter(ShapeSlot& s) {
        wake_overlapping(s.fixture);
        s.fixture->SetFilterData(filter_for(s));
        find_pairs_first_next_step(s.fixture->GetBody());
        mark_stale(index_of(s.fixture));
    }

    // Changes a shape's geometry in place, then gives the body its new mass and the broadphase
    // the new bounds (re-setting the transform re-synchronises the body's proxies).
    template <class F>
    void reshape(b2Fixture* f, F&& change) {
        // Wakes the neighbours of the old outline, then those of the new one: a shrinking box must
        // wake what rested on it, a growing one what it now reaches. The change may not alter the
        // number of children, because the fixture's proxies were made for the old count; boxes and
        // circles have one.
        wake_overlapping(f);
        change();
        b2Body* b = f->GetBody();
        b->ResetMassData();
        apply_mass_override(b);
        find_pairs_first_next_step(b);
        wake_overlapping(f);
        mark_stale(index_of(f));
    }
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Vec2 gravity, LayerSettings layers) {
    // A NaN or infinite gravity would spread into the velocity of each dynamic body at the first
    // step, so it is replaced before the world is built.
    if (!finite(gravity)) {
        log::error("physics: gravity ({}, {}) is not finite, using (0, -9.8)", gravity.x,
                   gravity.y);
        gravity = {0, -9.8f};
    }
    impl_ = std::make_unique<Impl>(gravity, std::move(layers));
}
PhysicsWorld::~PhysicsWorld() = default;
// A moved-from PhysicsWorld has no Impl, and the methods use it without checking, so such an
// object may only be destroyed or assigned to.
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

// Advances the world once and leaves the contacts in the event list, where Box2D's come first,
// followed by the ends and then the begins of the hand-tracked pairs.
void PhysicsWorld::step(float dt_sec) {
    if (!finite(dt_sec) || dt_sec <= 0) {
        log::error("physics: step({}) needs a positive time step; skipped", dt_sec);
        return;
    }
    if (impl_->in_step) return;
    impl_->in_step = true;
    impl_->world.Step(dt_sec, kVelocityIterations, kPositionIterations);
    impl_->in_step = false;
    // Runs after the step so that it sees where kinematic bodies ended up. An overlap they move
    // into is thus reported by the same step.
    impl_->update_manual_pairs();
}

// Hands the list over and leaves an empty one. If several steps run between two calls, their
// events arrive together in the order they were recorded.
std::vector<ContactEvent> PhysicsWorld::take_contacts() {
    return std::exchange(impl_->events, {});
}

Vec2 PhysicsWorld::gravity() const {
    return from_b2(impl_->world.GetGravity());
}
void PhysicsWorld::set_gravity(Vec2 g) {
    if (!finite(g)) {
        log::error("physics: set_gravity with non-finite value; ignored");
        return;
    }
    impl_->world.SetGravity(to_b2(g));
}

const LayerSettings& PhysicsWorld::layers() const {
    return impl_->layers;
}

// The matrix is changed first because filter_for reads it. After that each live shape gets new
// bits and the bodies are woken, since sleeping ones would keep their old contacts.
void PhysicsWorld::set_layer_collides(int a, int b, bool collides) {
    impl_->layers.set_collides(a, b, collides);
    for (ShapeSlot& s : impl_->shapes.slots)
        if (s.fixture) s.fixture->SetFilterData(impl_->filter_for(s));
    for (b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
    // One body is enough here, as the pair search that this asks for covers the whole world and
    // SetFilterData has already touched the shapes' proxies.
    if (b2Body* any = impl_->world.GetBodyList()) impl_->find_pairs_first_next_step(any);
    impl_->mark_all_stale();
}

int PhysicsWorld::body_count() const {
    return impl_->world.GetBodyCount();
}

// --- bodies ----------------------------------------------------------------------------------

BodyId PhysicsWorld::create_body(BodyType type, Vec2 pos, float angle_deg, uint64_t user) {
    // Bad input is repaired rather than refused: an unknown type becomes Static, a bad position
    // the origin, a bad angle 0. Only a call during a step returns an invalid id.
    Impl& w = *impl_;
    if (w.refuse_in_step("create_body")) return {};
    if (!valid_type(type)) {
        log::error("physics: create_body with unknown body type {}, using Static", int(type));
        type = BodyType::Static;
    }
    if (!finite(pos)) {
        log::error("physics: create_body at non-finite position, using (0, 0)");
        pos = {};
    }
    if (!finite(angle_deg)) {
        log::error("physics: create_body with non-finite angle, using 0");
        angle_deg = 0;
    }
    uint32_t idx = w.bodies.acquire();
    BodySlot& s = w.bodies.slots[idx];
    b2BodyDef def;
    def.type = to_b2(type);
    def.position = to_b2(pos);
    def.angle = angle_deg * kDegToRad;
    def.userData.pointer = idx;
    s.body = w.world.CreateBody(&def);
    s.user = user;
    w.note_body_type(idx);
    return {idx, s.generation};
}

// Shapes and joints on the body go with it, so their ids turn dead too: after a chassis is
// destroyed, alive is false for its wheel joint while the wheel's body lives on.
void PhysicsWorld::destroy_body(BodyId id) {
    Impl& w = *impl_;
    if (w.refuse_in_step("destroy_body")) return;
    BodySlot* s = w.bodies.get(id);
    if (!s) return;  // destroying twice is harmless
    b2Body* b = s->body;
    // The order matters: pairs end while the fixtures exist, the indices are gathered while the
    // lists can be walked, Box2D destroys the body, and only then are the slots released.
    w.end_manual_pairs_of(b);
    std::vector<uint32_t> shape_slots, joint_slots;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        shape_slots.push_back(index_of(f));
    for (b2JointEdge* je = b->GetJointList(); je; je = je->next)
        joint_slots.push_back(static_cast<uint32_t>(je->joint->GetUserData().pointer));
    w.world.DestroyBody(b);  // reports end contacts while every slot still names its shape
    for (uint32_t i : shape_slots) w.shapes.release(i);
    for (uint32_t i : joint_slots) w.joints.release(i);
    w.bodies.release(id.index);
}

bool PhysicsWorld::alive(BodyId id) const {
    return impl_->bodies.get(id) != nullptr;
}

uint64_t PhysicsWorld::body_user(BodyId id) const {
    const BodySlot* s = impl_->bodies.get(id);
    if (!s) log::error("physics: body_user on a dead or invalid body");
    return s ? s->user : 0;
}

void PhysicsWorld::set_position(BodyId id, Vec2 pos) {
    b2Body* b = impl_->body(id, "set_position");
    if (!b || impl_->refuse_in_step("set_position")) return;
    if (!finite(pos)) {
        log::error("physics: set_position with non-finite value; ignored");
        return;
    }
    // Keeps the angle, and the velocity is not touched, so a moving body carries on from its new
    // place.
    impl_->teleport(b, to_b2(pos), b->GetAngle());
}

Vec2 PhysicsWorld::position(BodyId id) const {
    b2Body* b = impl_->body(id, "position");
    return b ? from_b2(b->GetPosition()) : Vec2{};
}

void PhysicsWorld::set_angle(BodyId id, float deg) {
    b2Body* b = impl_->body(id, "set_angle");
    if (!b || impl_->refuse_in_step("set_angle")) return;
    if (!finite(deg)) {
        log::error("physics: set_angle with non-finite value; ignored");
        return;
    }
    impl_->teleport(b, b->GetPosition(), deg * kDegToRad);
}

// Box2D adds up the angle without wrapping it, so a body that has turned twice anticlockwise from
// 0 reads 720, not 0.
float PhysicsWorld::angle(BodyId id) const {
    b2Body* b = impl_->body(id, "angle");
    return b ? b->GetAngle() * kRadToDeg : 0;
}

void PhysicsWorld::set_transform(BodyId id, Vec2 pos, float angle_deg) {
    b2Body* b = impl_->body(id, "set_transform");
    if (!b || impl_->refuse_in_step("set_transform")) return;
    if (!finite(pos) || !finite(angle_deg)) {
        log::error("physics: set_transform with non-finite value; ignored");
        return;
    }
    impl_->teleport(b, to_b2(pos), angle_deg * kDegToRad);
}

void PhysicsWorld::set_linear_velocity(BodyId id, Vec2 v) {
    b2Body* b = impl_->body(id, "set_linear_velocity");
    if (!b) return;
    if (!finite(v)) {
        log::error("physics: set_linear_velocity with non-finite value; ignored");
        return;
    }
    // Box2D wakes the body only for a non-zero velocity and ignores the call for a static body.
    b->SetLinearVelocity(to_b2(v));
}

Vec2 PhysicsWorld::linear_velocity(BodyId id) const {
    b2Body* b = impl_->body(id, "linear_velocity");
    return b ? from_b2(b->GetLinearVelocity()) : Vec2{};
}

void PhysicsWorld::set_angular_velocity(BodyId id, float deg_per_sec) {
    b2Body* b = impl_->body(id, "set_angular_velocity");
    if (!b) return;
    if (!finite(deg_per_sec)) {
        log::error("physics: set_angular_velocity with non-finite value; ignored");
        return;
    }
    b->SetAngularVelocity(deg_per_sec * kDegToRad);
}

float PhysicsWorld::angular_velocity(BodyId id) const {
    b2Body* b = impl_->body(id, "angular_velocity");
    return b ? b->GetAngularVelocity() * kRadToDeg : 0;
}

void PhysicsWorld::set_gravity_scale(BodyId id, float scale) {
    b2Body* b = impl_->body(id, "set_gravity_scale");
    if (!b) return;
    if (!finite(scale)) {
        log::error("physics: set_gravity_scale with non-finite value; ignored");
        return;
    }
    b->SetGravityScale(scale);
    // Changing the scale does not wake a body in Box2D, and a sleeping one would hang where it is
    // until something else touched it.
    b->SetAwake(true);
}

float PhysicsWorld::gravity_scale(BodyId id) const {
    b2Body* b = impl_->body(id, "gravity_scale");
    return b ? b->GetGravityScale() : 1.0f;
}

void PhysicsWorld::set_body_type(BodyId id, BodyType type) {
    b2Body* b = impl_->body(id, "set_body_type");
    if (!b || impl_->refuse_in_step("set_body_type")) return;
    if (!valid_type(type)) {
        log::error("physics: set_body_type with unknown type {}; ignored", int(type));
        return;
    }
    // Setting the same type again returns here, since going on would end and restart the body's
    // contacts for nothing.
    if (b->GetType() == to_b2(type)) return;
    // Hand-tracked pairs end while the old type still holds. SetType then drops Box2D's own
    // contacts and recomputes the mass, so the override follows it. A kinematic trigger inside a
    // static wall that turns dynamic ends its tracked pair here, and Box2D reports the new contact
    // in the next step.
    impl_->end_manual_pairs_of(b);
    b->SetType(to_b2(type));
    impl_->apply_mass_override(b);
    impl_->note_body_type(id.index);
    impl_->mark_stale(b);
}

BodyType PhysicsWorld::body_type(BodyId id) const {
    b2Body* b = impl_->body(id, "body_type");
    return b ? from_b2(b->GetType()) : BodyType::Static;
}

void PhysicsWorld::apply_force(BodyId id, Vec2 force) {
    b2Body* b = impl_->body(id, "apply_force");
    if (!b) return;
    if (!finite(force)) {
        log::error("physics: apply_force with non-finite value; ignored");
        return;
    }
    // Forces add up until the next step uses and clears them, so a steady push needs a call before
    // each step. The true wakes a sleeping body.
    b->ApplyForceToCenter(to_b2(force), true);
}

void PhysicsWorld::apply_force_at(BodyId id, Vec2 force, Vec2 world_point) {
    b2Body* b = impl_->body(id, "apply_force_at");
    if (!b) return;
    if (!finite(force) || !finite(world_point)) {
        log::error("physics: apply_force_at with non-finite value; ignored");
        return;
    }
    // A force off the centre of mass also turns the body: (0, 10) applied 2 units to the right of
    // the centre adds a torque of 20.
    b->ApplyForce(to_b2(force), to_b2(world_point), true);
}

void PhysicsWorld::apply_impulse(BodyId id, Vec2 impulse) {
    b2Body* b = impl_->body(id, "apply_impulse");
    if (!b) return;
    if (!finite(impulse)) {
        log::error("physics: apply_impulse with non-finite value; ignored");
        return;
    }
    // Changes the velocity at once, without waiting for the time step: an impulse of 6 on a 2 kg
    // body adds 3 units per second.
    b->ApplyLinearImpulseToCenter(to_b2(impulse), true);
}

void PhysicsWorld::apply_impulse_at(BodyId id, Vec2 impulse, Vec2 world_point) {
    b2Body* b = impl_->body(id, "apply_impulse_at");
    if (!b) return;
    if (!finite(impulse) || !finite(world_point)) {
        log::error("physics: apply_impulse_at with non-finite value; ignored");
        return;
    }
    b->ApplyLinearImpulse(to_b2(impulse), to_b2(world_point), true);
}

void PhysicsWorld::apply_torque(BodyId id, float torque) {
    b2Body* b = impl_->body(id, "apply_torque");
    if (!b) return;
    if (!finite(torque)) {
        log::error("physics: apply_torque with non-finite value; ignored");
        return;
    }
    b->ApplyTorque(torque, true);
}

void PhysicsWorld::set_fixed_rotation(BodyId id, bool fixed) {
    b2Body* b = impl_->body(id, "set_fixed_rotation");
    if (!b || impl_->refuse_in_step("set_fixed_rotation")) return;
    b->SetFixedRotation(fixed);
    // SetFixedRotation recomputes the mass data from the shapes, which drops any override.
    impl_->apply_mass_override(b);
}

bool PhysicsWorld::fixed_rotation(BodyId id) const {
    b2Body* b = impl_->body(id, "fixed_rotation");
    return b && b->IsFixedRotation();
}

void PhysicsWorld::set_mass(BodyId id, float kg) {
    Impl& w = *impl_;
    BodySlot* s = w.bodies.get(id);
    if (!s) {
        log::error("physics: set_mass on a dead or invalid body");
        return;
    }
    if (w.refuse_in_step("set_mass")) return;
    if (!finite(kg)) {
        log::error("physics: set_mass with non-finite value; ignored");
        return;
    }
    // Zero or a negative value removes the override and returns the body to the mass of its
    // shapes.
    s->mass_override = kg > 0 ? kg : 0;
    // Starting from the shapes' own mass undoes the previous override, so when this one is removed
    // nothing of it remains in the body.
    s->body->ResetMassData();
    w.apply_mass_override(*s);
}

// Sets centre and inertia as a pair: a missing centre or an inertia of 0 or less hands that part
// back to the shapes, also when an earlier call had set it. A mass from set_mass stays in force.
void PhysicsWorld::set_mass_distribution(BodyId id, std::optional<Vec2> local_center,
                                         float inertia) {
    Impl& w = *impl_;
    BodySlot* s = w.bodies.get(id);
    if (!s) {
        log::error("physics: set_mass_distribution on a dead or invalid body");
        return;
    }
    if (w.refuse_in_step("set_mass_distribution")) return;
    if (!finite(inertia) ||
        (local_center && !(finite(local_center->x) && finite(local_center->y)))) {
        log::error("physics: set_mass_distribution with non-finite value; ignored");
        return;
    }
    s->center_override = local_center.has_value();
    s->center = local_center ? to_b2(*local_center) : b2Vec2{0, 0};
    s->inertia_override = inertia > 0 ? inertia : 0;
    s->body->ResetMassData();
    w.apply_mass_override(*s);
}

Vec2 PhysicsWorld::local_center_of_mass(BodyId id) const {
    b2Body* b = impl_->body(id, "local_center_of_mass");
    if (!b) return {};
    b2Vec2 c = b->GetLocalCenter();
    return {c.x, c.y};
}

float PhysicsWorld::inertia(BodyId id) const {
    b2Body* b = impl_->body(id, "inertia");
    if (!b) return 0;
    b2Vec2 c = b->GetLocalCenter();
    // GetInertia is about the body origin, so the share caused by the offset centre is taken off:
    // 5 for 2 kg at (1, 0) gives 3. This matches what set_mass_distribution takes.
    return b->GetInertia() - b->GetMass() * b2Dot(c, c);
}

float PhysicsWorld::mass(BodyId id) const {
    b2Body* b = impl_->body(id, "mass");
    return b ? b->GetMass() : 0;
}

void PhysicsWorld::set_linear_damping(BodyId id, float damping) {
    b2Body* b = impl_->body(id, "set_linear_damping");
    if (!b) return;
    // Damping slows a body by a factor of 1 / (1 + dt * damping) per step, and a negative value
    // would speed it up instead.
    if (!finite(damping) || damping < 0) {
        log::error("physics: set_linear_damping({}) needs a finite value >= 0; ignored", damping);
        return;
    }
    b->SetLinearDamping(damping);
}

float PhysicsWorld::linear_damping(BodyId id) const {
    b2Body* b = impl_->body(id, "linear_damping");
    return b ? b->GetLinearDamping() : 0;
}

void PhysicsWorld::set_angular_damping(BodyId id, float damping) {
    b2Body* b = impl_->body(id, "set_angular_damping");
    if (!b) return;
    if (!finite(damping) || damping < 0) {
        log::error("physics: set_angular_damping({}) needs a finite value >= 0; ignored", damping);
        return;
    }
    b->SetAngularDamping(damping);
}

float PhysicsWorld::angular_damping(BodyId id) const {
    b2Body* b = impl_->body(id, "angular_damping");
    return b ? b->GetAngularDamping() : 0;
}

void PhysicsWorld::set_bullet(BodyId id, bool bullet) {
    b2Body* b = impl_->body(id, "set_bullet");
    // A bullet is also swept against other dynamic bodies, so that a fast one does not pass
    // through them; this costs extra time in each step.
    if (b) b->SetBullet(bullet);
}

// --- shapes ----------------------------------------------------------------------------------

namespace {
// One bad number replaces size, offset and angle together, so the fallback is a plain box at the
// body's origin and not a mix of good and bad values.
b2PolygonShape make_box(Vec2 size, Vec2 offset, float angle_deg, const char* what) {
    if (!finite(size) || !finite(offset) || !finite(angle_deg)) {
        log::error("physics: {} with non-finite size, offset or angle, using a 1 m box", what);
        size = {1, 1};
        offset = {};
        angle_deg = 0;
    }
    if (size.x < kMinBoxSide || size.y < kMinBoxSide) {
        log::error("physics: {} with size ({}, {}) below {} m, clamped", what, size.x, size.y,
                   kMinBoxSide);
        // Each side is clamped by itself, and a negative one ends up at the minimum too: (-2, 3)
        // becomes (0.01, 3).
        size = {std::max(size.x, kMinBoxSide), std::max(size.y, kMinBoxSide)};
    }
    b2PolygonShape box;
    // Box2D wants half sides: a size of (2, 1) is passed as 1 and 0.5.
    box.SetAsBox(0.5f * size.x, 0.5f * size.y, to_b2(offset), angle_deg * kDegToRad);
    return box;
}

b2CircleShape make_circle(float radius, Vec2 offset, const char* what) {
    if (!finite(radius) || !finite(offset)) {
        log::error("physics: {} with non-finite radius or offset, using radius 0.5", what);
        radius = 0.5f;
        offset = {};
    }
    // The limit is half of the smallest box side, 0.005, so the smallest circle is as wide as the
    // smallest box.
    if (radius < 0.5f * kMinBoxSide) {
        log::error("physics: {} with radius {} below {} m, clamped", what, radius,
                   0.5f * kMinBoxSide);
        radius = 0.5f * kMinBoxSide;
    }
    b2CircleShape c;
    c.m_radius = radius;
    c.m_p = to_b2(offset);
    return c;
}
}  // namespace

ShapeId PhysicsWorld::add_box(BodyId body, Vec2 size, Vec2 offset, float angle_deg,
                              const ShapeParams& p) {
    b2PolygonShape box = make_box(size, offset, angle_deg, "add_box");
    return impl_->add_fixture(body, box, ShapeKind::Box, p, "add_box");
}

ShapeId PhysicsWorld::add_circle(BodyId body, float radius, Vec2 offset, const ShapeParams& p) {
    b2CircleShape c = make_circle(radius, offset, "add_circle");
    return impl_->add_fixture(body, c, ShapeKind::Circle, p, "add_circle");
}

ShapeId PhysicsWorld::add_edge_chain(BodyId body, std::span<const Vec2> points,
                                     const ShapeParams& p) {
    std::vector<b2Vec2> pts;
    pts.reserve(points.size());
    for (Vec2 v : points) {
        if (!finite(v)) {
            log::error("physics: add_edge_chain skips a non-finite point");
            continue;
        }
        // Measured from the last point kept, not the last one given. With x values 0, 0.004 and
        // 0.008, the second is dropped for being 0.004 away, and the third stays because it is
        // 0.008 from the first.
        if (!pts.empty() && distance(from_b2(pts.back()), v) < kMinChainSegment) continue;
        pts.push_back(to_b2(v));
    }
    // Counted after bad and crowded points were dropped, so a long list can still fail here. The
    // caller then gets an invalid id and the body is left without a new shape.
    if (pts.size() < 2) {
        log::error("physics: add_edge_chain needs at least 2 distinct points, got {}",
                   points.size());
        return {};
    }
    // Open chain: ghost vertices continue the end segments straight, so a wheel rolling off an
    // end sees a flat continuation rather than a bump.
    b2Vec2 prev = 2.0f * pts[0] - pts[1];
    // Each end segment is mirrored past its end point: a chain ending in (2, 0), (3, 0) gets the
    // ghost (4, 0).
    b2Vec2 next = 2.0f * pts[pts.size() - 1] - pts[pts.size() - 2];
    b2ChainShape chain;
    chain.CreateChain(pts.data(), static_cast<int32>(pts.size()), prev, next);
    return impl_->add_fixture(body, chain, ShapeKind::Chain, p, "add_edge_chain");
}

void PhysicsWorld::destroy_shape(ShapeId id) {
    Impl& w = *impl_;
    if (w.refuse_in_step("destroy_shape")) return;
    ShapeSlot* s = w.shapes.get(id);
    if (!s) return;  // destroying twice is harmless
    // The pairs must end before the fixture goes, since their events are read from it, and the
    // slot is released only after Box2D has reported its own end contacts through it.
    w.end_manual_pairs_of(id.index);
    b2Body* b = s->fixture->GetBody();
    b->DestroyFixture(s->fixture);  // reports end contacts while the slot still names the shape
    w.shapes.release(id.index);
    // Box2D recomputed the body's mass without this shape, so the override is laid on again.
    w.apply_mass_override(b);
}

bool PhysicsWorld::alive(ShapeId id) const {
    return impl_->shapes.get(id) != nullptr;
}

BodyId PhysicsWorld::shape_body(ShapeId id) const {
    const ShapeSlot* s = impl_->shape(id, "shape_body");
    return s ? impl_->body_id(s->fixture->GetBody()) : BodyId{};
}

uint64_t PhysicsWorld::shape_user(ShapeId id) const {
    const ShapeSlot* s = impl_->shape(id, "shape_user");
    return s ? s->user : 0;
}

void PhysicsWorld::set_shape_enabled(ShapeId id, bool enabled) {
    ShapeSlot* s = impl_->shape(id, "set_shape_enabled");
    // Setting the state it already has returns silently, which avoids waking the neighbours and
    // filtering again.
    if (!s || s->enabled == enabled || impl_->refuse_in_step("set_shape_enabled")) return;
    s->enabled = enabled;
    // A zero filter makes Box2D drop the shape's contacts at the next step and pair nothing new;
    // restoring it re-touches the proxy so current overlaps are found again.
    impl_->refilter(*s);
}

bool PhysicsWorld::shape_enabled(ShapeId id) const {
    const ShapeSlot* s = impl_->shape(id, "shape_enabled");
    return s && s->enabled;
}

void PhysicsWorld::set_trigger(ShapeId id, bool trigger) {
    ShapeSlot* s = impl_->shape(id, "set_trigger");
    if (!s || impl_->refuse_in_step("set_trigger")) return;
    // The rebuild ends and restarts the shape's contacts with events, so an unchanged flag must
    // not get that far.
    if (s->fixture->IsSensor() == trigger) return;
    impl_->rebuild_fixture(*s, trigger);
}

bool PhysicsWorld::is_trigger(ShapeId id) const {
    const ShapeSlot* s = impl_->shape(id, "is_trigger");
    return s && s->fixture->IsSensor();
}

void PhysicsWorld::set_layer(ShapeId id, int layer) {
    ShapeSlot* s = impl_->shape(id, "set_layer");
    if (!s || impl_->refuse_in_step("set_layer")) return;
    if (!LayerSettings::valid_index(layer)) {
        log::error("physics: set_layer({}) out of range 0..{}; ignored", layer, kMaxLayers - 1);
        return;
    }
    // Also works on a disabled shape: its filter stays zero, and the new layer counts once it is
    // enabled again.
    s->layer = layer;
    impl_->refilter(*s);
}

int PhysicsWorld::layer(ShapeId id) const {
    const ShapeSlot* s = impl_->shape(id, "layer");
    return s ? s->layer : 0;
}

void PhysicsWorld::set_box(ShapeId id, Vec2 size, Vec2 offset, float angle_deg) {
    ShapeSlot* s = impl_->shape(id, "set_box");
    if (!s || impl_->refuse_in_step("set_box")) return;
    if (s->kind != ShapeKind::Box) {
        log::error("physics: set_box on a shape that is not a box; ignored");
        return;
    }
    b2PolygonShape box = make_box(size, offset, angle_deg, "set_box");
    auto* shape = static_cast<b2PolygonShape*>(s->fixture->GetShape());
    // Overwrites the geometry inside the existing fixture, so the id, the material and the filter
    // survive. Size, offset and angle are all replaced; resize_box keeps the last two.
    impl_->reshape(s->fixture, [&] { *shape = box; });
}

void PhysicsWorld::resize_box(ShapeId id, Vec2 size) {
    ShapeSlot* s = impl_->shape(id, "resize_box");
    if (!s) return;
    if (s->kind != ShapeKind::Box) {
        log::error("physics: resize_box on a shape that is not a box; ignored");
        return;
    }
    // The box's centre and angle are recovered from its first edge and its centroid.
    const auto* poly = static_cast<const b2PolygonShape*>(s->fixture->GetShape());
    // SetAsBox puts the first two corners along the box's own x axis, so the direction of that
    // edge is the box's angle. An edge of (0, 2) gives 90 degrees. The step check and the size
    // clamp are left to set_box.
    b2Vec2 e = poly->m_vertices[1] - poly->m_vertices[0];
    set_box(id, size, from_b2(poly->m_centroid), atan2_stable(e.y, e.x) * kRadToDeg);
}

void PhysicsWorld::set_circle(ShapeId id, float radius, Vec2 offset) {
    ShapeSlot* s = impl_->shape(id, "set_circle");
    if (!s || impl_->refuse_in_step("set_circle")) return;
    if (s->kind != ShapeKind::Circle) {
        log::error("physics: set_circle on a shape that is not a circle; ignored");
        return;
    }
    b2CircleShape c = make_circle(radius, offset, "set_circle");
    auto* shape = static_cast<b2CircleShape*>(s->fixture->GetShape());
    impl_->reshape(s->fixture, [&] {
        shape->m_radius = c.m_radius;
        shape->m_p = c.m_p;
    });
}

void PhysicsWorld::set_density(ShapeId id, float density) {
    ShapeSlot* s = impl_->shape(id, "set_density");
    if (!s || impl_->refuse_in_step("set_density")) return;
    if (!finite(density) || density < 0) {
        log::error("physics: set_density({}) needs a finite value >= 0; ignored", density);
        return;
    }
    // SetDensity alone leaves the body's mass as it was, hence the reset. Under a mass override
    // the total stays fixed, but the centre and inertia not overridden still follow the densities.
    s->fixture->SetDensity(density);
    b2Body* b = s->fixture->GetBody();
    b->ResetMassData();
    impl_->apply_mass_override(b);
}

namespace {
// Box2D mixes friction and restitution into each contact when it is made; refresh the mixes.
template <class F>
void for_each_contact_of(b2Fixture* f, F&& fn) {
    // The list belongs to the whole body, so contacts of its other shapes are filtered out, and
    // the shape may be on either side of a contact. fn must not destroy the contact, because the
    // loop still reads next from it.
    for (b2ContactEdge* ce = f->GetBody()->GetContactList(); ce; ce = ce->next)
        if (ce->contact->GetFixtureA() == f || ce->contact->GetFixtureB() == f) fn(ce->contact);
}
}  // namespace

void PhysicsWorld::set_friction(ShapeId id, float friction) {
    ShapeSlot* s = impl_->shape(id, "set_friction");
    if (!s) return;
    if (!finite(friction) || friction < 0) {
        log::error("physics: set_friction({}) needs a finite value >= 0; ignored", friction);
        return;
    }
    s->fixture->SetFriction(friction);
    // By default Box2D mixes friction as the square root of the product: 0.4 against 0.9 gives
    // 0.6. Without the refresh, a wheel already on the ground would keep its old grip until it
    // lifts off.
    for_each_contact_of(s->fixture, [](b2Contact* c) { c->ResetFriction(); });
}

void PhysicsWorld::set_restitution(ShapeId id, float restitution) {
    ShapeSlot* s = impl_->shape(id, "set_restitution");
    if (!s) return;
    if (!finite(restitution) || restitution < 0) {
        log::error("physics: set_restitution({}) needs a finite value >= 0; ignored", restitution);
        return;
    }
    s->fixture->SetRestitution(restitution);
    // The default mix here is the larger of the two values, so lowering one side has no effect
    // while the other is bouncier.
    for_each_contact_of(s->fixture, [](b2Contact* c) { c->ResetRestitution(); });
}

// --- wheel joint -----------------------------------------------------------------------------

namespace {
// Box2D 2.4 takes a spring as stiffness (N/m) and damping (N*s/m); we speak frequency and ratio.
void spring_for(float frequency_hz, float damping_ratio, float& stiffness, float& damping,
                const b2Body* a, const b2Body* b) {
    stiffness = 0;
    damping = 0;
    // The stiffness depends on the masses of both bodies at this moment: two 10 kg bodies count as
    // 5 kg, and 4 Hz with ratio 0.7 gives a stiffness of about 3158 and a damping of about 176.
    // After a change of mass, call set_wheel_spring again to get the same frequency. At 0 Hz there
    // is no spring at all.
    if (frequency_hz > 0) b2LinearStiffness(stiffness, damping, frequency_hz, damping_ratio, a, b);
}

bool bad_spring(float frequency_hz, float damping_ratio) {
    return !finite(frequency_hz) || !finite(damping_ratio) || frequency_hz < 0 || damping_ratio < 0;
}
}  // namespace

JointId PhysicsWorld::add_wheel_joint(BodyId chassis, BodyId wheel, Vec2 anchor_world, Vec2 axis,
                                      const WheelParams& p_in) {
    Impl& w = *impl_;
    if (w.refuse_in_step("add_wheel_joint")) return {};
    // Both bodies are looked up before either result is tested, so two dead ids give two log
    // lines.
    b2Body* a = w.body(chassis, "add_wheel_joint (chassis)");
    b2Body* b = w.body(wheel, "add_wheel_joint (wheel)");
    if (!a || !b) return {};
    if (a == b) {
        log::error("physics: add_wheel_joint with the same body as chassis and wheel");
        return {};
    }
    if (!finite(anchor_world) || !finite(axis) || axis.length() <= 1e-6f) {
        log::error("physics: add_wheel_joint needs a finite anchor and a non-zero axis");
        return {};
    }
    WheelParams p = p_in;
    if (bad_spring(p.frequency_hz, p.damping_ratio)) {
        log::error("physics: add_wheel_joint spring ({} Hz, ratio {}) invalid, using 4 Hz, 0.7",
                   p.frequency_hz, p.damping_ratio);
        p.frequency_hz = 4.0f;
        p.damping_ratio = 0.7f;
    }
    if (!finite(p.speed_deg_per_sec) || !finite(p.max_torque) || p.max_torque < 0) {
        log::error("physics: add_wheel_joint motor speed/torque invalid, motor off");
        p.motor = false;
        p.speed_deg_per_sec = 0;
        p.max_torque = 0;
    }
    // The limits are looked at only when they are switched on. Equal limits are allowed and hold
    // the wheel at one spot on the axis.
    if (p.limit && (!finite(p.lower_translation) || !finite(p.upper_translation) ||
                    p.lower_translation > p.upper_translation)) {
        log::error("physics: add_wheel_joint limits [{}, {}] invalid, limits off",
                   p.lower_translation, p.upper_translation);
        p.limit = false;
    }
    b2WheelJointDef jd;
    // With a unit axis, translations are in world units; (0, 2) and (0, 1) describe the same
    // suspension.
    Vec2 n = axis.normalized();
    // Initialize converts the world anchor and axis into the bodies' local frames from their
    // present poses. Place both bodies before the call: the pose they have now becomes translation
    // 0, from which the limits are counted.
    jd.Initialize(a, b, to_b2(anchor_world), to_b2(n));
    jd.enableMotor = p.motor;
    jd.motorSpeed = p.speed_deg_per_sec * kDegToRad;
    jd.maxMotorTorque = p.max_torque;
    spring_for(p.frequency_hz, p.damping_ratio, jd.stiffness, jd.damping, a, b);
    jd.enableLimit = p.limit;
    jd.lowerTranslation = p.lower_translation;
    jd.upperTranslation = p.upper_translation;
    uint32_t idx = w.joints.acquire();
    // CreateJoint copies the definition, so the slot index must be in it by then; destroy_body
    // reads it back to free the joint's slot.
    jd.userData.pointer = idx;
    JointSlot& s = w.joints.slots[idx];
    s.joint = static_cast<b2WheelJoint*>(w.world.CreateJoint(&jd));
    return {idx, s.generation};
}

void PhysicsWorld::destroy_joint(JointId id) {
    Impl& w = *impl_;
    if (w.refuse_in_step("destroy_joint")) return;
    JointSlot* s = w.joints.get(id);
    // A joint may already be gone because one of its bodies was destroyed, so a dead id is
    // accepted without a log line.
    if (!s) return;
    w.world.DestroyJoint(s->joint);
    w.joints.release(id.index);
}

bool PhysicsWorld::alive(JointId id) const {
    return impl_->joints.get(id) != nullptr;
}

void PhysicsWorld::set_motor(JointId id, bool enabled, float speed_deg_per_sec, float max_torque) {
    b2WheelJoint* j = impl_->joint(id, "set_motor");
    if (!j) return;
    // Refused as a whole: with a bad speed or torque the motor keeps its former state, even when
    // the call meant to switch it off.
    if (!finite(speed_deg_per_sec) || !finite(max_torque) || max_torque < 0) {
        log::error("physics: set_motor({}, {}) invalid; ignored", speed_deg_per_sec, max_torque);
        return;
    }
    j->EnableMotor(enabled);
    j->SetMotorSpeed(speed_deg_per_sec * kDegToRad);
    j->SetMaxMotorTorque(max_torque);
}

void PhysicsWorld::set_wheel_spring(JointId id, float frequency_hz, float damping_ratio) {
    b2WheelJoint* j = impl_->joint(id, "set_wheel_spring");
    if (!j) return;
    if (bad_spring(frequency_hz, damping_ratio)) {
        log::error("physics: set_wheel_spring({} Hz, ratio {}) invalid; ignored", frequency_hz,
                   damping_ratio);
        return;
    }
    float stiffness = 0, damping = 0;
    spring_for(frequency_hz, damping_ratio, stiffness, damping, j->GetBodyA(), j->GetBodyB());
    j->SetStiffness(stiffness);
    j->SetDamping(damping);
    // Setting stiffness and damping does not wake anything in Box2D, and a sleeping pair would not
    // settle into the new spring.
    j->GetBodyA()->SetAwake(true);
    j->GetBodyB()->SetAwake(true);
}

float PhysicsWorld::joint_speed(JointId id) const {
    b2WheelJoint* j = impl_->joint(id, "joint_speed");
    // The wheel's spin relative to the chassis, not to the world: a wheel locked to a tumbling
    // chassis reads 0.
    return j ? j->GetJointAngularSpeed() * kRadToDeg : 0;
}

// --- queries ---------------------------------------------------------------------------------

std::optional<RayHit> PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float max_distance,
                                            uint32_t layer_mask, bool hit_triggers) const {
    if (!finite(origin) || !finite(direction) || !finite(max_distance)) {
        log::error("physics: raycast with non-finite input");
        return std::nullopt;
    }
    if (direction.length() <= 0) {
        log::error("physics: raycast with a zero direction");
        return std::nullopt;
    }
    Vec2 end = origin + direction.normalized() * max_distance;
    // A short distance far from the origin can vanish in float rounding and leave end equal to
    // origin, and Box2D asserts on a ray without length.
    if (max_distance <= 0 || end == origin) return std::nullopt;
    Impl::ClosestRay cb;
    cb.w = impl_.get();
    cb.mask = layer_mask;
    cb.triggers = hit_triggers;
    impl_->world.RayCast(&cb, to_b2(origin), to_b2(end));
    // A ray that starts inside a box or circle does not hit that shape, so a ray cast from an
    // object's centre passes out through its own outline.
    if (!cb.hit) return std::nullopt;
    RayHit h;
    h.shape = impl_->shape_id(cb.hit);
    h.body = impl_->body_id(cb.hit->GetBody());
    h.shape_user = impl_->shapes.slots[h.shape.index].user;
    h.body_user = impl_->bodies.slots[h.body.index].user;
    h.point = from_b2(cb.point);
    h.normal = from_b2(cb.normal);
    // The fraction counts along the full ray, whatever was clipped on the way: 0.25 of a ray of 8
    // is a distance of 2.
    h.distance = cb.fraction * max_distance;
    return h;
}

std::vector<ShapeId> PhysicsWorld::overlap_point(Vec2 p, uint32_t layer_mask,
                                                 bool hit_triggers) const {
    std::vector<ShapeId> out;
    if (!finite(p)) {
        log::error("physics: overlap_point with non-finite point");
        return out;
    }
    GatherFixtures gather;
    // The broadphase takes a box, so the point is widened by a hair, and TestPoint then decides
    // exactly. A chain has no inside, so it is not found by this query.
    b2AABB box;
    box.lowerBound = to_b2(p) - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = to_b2(p) + b2Vec2(1e-4f, 1e-4f);
    impl_->world.QueryAABB(&gather, box);
    gather.sort_unique();
    for (b2Fixture* f : gather.found) {
        const ShapeSlot& s = impl_->shapes.slots[index_of(f)];
        if (impl_->passes_query(s, layer_mask, hit_triggers) && f->TestPoint(to_b2(p)))
            out.push_back(impl_->shape_id(f));
    }
    return out;
}

std::vector<ShapeId> PhysicsWorld::overlap_aabb(Vec2 min, Vec2 max, uint32_t layer_mask,
                                                bool hit_triggers) const {
    std::vector<ShapeId> out;
    if (!finite(min) || !finite(max)) {
        log::error("physics: overlap_aabb with non-finite bounds");
        return out;
    }
    // The corners may come in any order: (3, 0) and (1, 2) become (1, 0) to (3, 2).
    Vec2 lo{std::min(min.x, max.x), std::min(min.y, max.y)};
    Vec2 hi{std::max(min.x, max.x), std::max(min.y, max.y)};
    GatherFixtures gather;
    b2AABB box;
    box.lowerBound = to_b2(lo);
    box.upperBound = to_b2(hi);
    impl_->world.QueryAABB(&gather, box);
    gather.sort_unique();
    // Exact test against the box itself, without Box2D's polygon skin.
    b2PolygonShape query;
    // The half sides are kept above zero so that a flat or empty box still forms a valid polygon;
    // it then acts as a thin line or a small dot.
    query.SetAsBox(std::max(0.5f * (hi.x - lo.x), 1e-4f), std::max(0.5f * (hi.y - lo.y), 1e-4f),
                   to_b2((lo + hi) * 0.5f), 0);
    query.m_radius = 0;
    // The query box is already in world coordinates, so it is tested with the identity while each
    // shape uses its body's transform.
    b2Transform identity;
    identity.SetIdentity();
    for (b2Fixture* f : gather.found) {
        const ShapeSlot& s = impl_->shapes.slots[index_of(f)];
        if (!impl_->passes_query(s, layer_mask, hit_triggers)) continue;
        const b2Shape* shape = f->GetShape();
        for (int32 c = 0; c < shape->GetChildCount(); ++c) {
            if (b2TestOverlap(&query, 0, shape, c, identity, f->GetBody()->GetTransform())) {
                out.push_back(impl_->shape_id(f));
                // One touching segment is enough; without the break, a chain crossed by several
                // segments would be listed several times.
                break;
            }
        }
    }
    return out;
}

}  // namespace zl::phys
