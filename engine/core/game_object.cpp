/*
 * Maintains the tree of game objects with their active state, their 2D poses and the smoothed
 * poses used for drawing. Shared pointers in a parent's children_ or the world's roots_ hold the
 * objects, while parent_ is a plain pointer back. Poses are stored relative to the parent, and
 * world values are worked out up the parent chain on each call. A position or rotation set during
 * a physics step first saves the old pose and lists the object with the world; the drawn_ methods
 * then use the step's motion to place it between the two poses.
 */
#include "engine/core/game_object.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace zl {

// The product applies o first and then this, so a parent's matrix goes on the left of its child's.
Affine Affine::operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.t = apply(o.t);
    return r;
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    // A zero scale on either axis makes the determinant 0; the default Affine is returned rather
    // than dividing by it.
    if (det == 0) return Affine{};
    Affine r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.t = {-(r.a * t.x + r.c * t.y), -(r.b * t.x + r.d * t.y)};
    return r;
}

// Scales first, then rotates, then moves. With 90 degrees and scale (2, 1), the local x axis
// becomes (0, 2) and the y axis (-1, 0).
Affine Affine::trs(Vec2 pos, float deg, Vec2 scale) {
    float cs = std::cos(deg * kDegToRad), sn = std::sin(deg * kDegToRad);
    Affine r;
    r.a = cs * scale.x;
    r.b = sn * scale.x;
    r.c = -sn * scale.y;
    r.d = cs * scale.y;
    r.t = pos;
    return r;
}

GameObject::GameObject(World& world, std::string n)
    : name(std::move(n)), world_(&world), id_(world.next_object_id()) {}

GameObject::~GameObject() = default;

void GameObject::set_active(bool on) {
    if (active_self_ == on) return;
    active_self_ = on;
    // Outside the scene only the flag is kept; it takes effect when set_parent brings the object
    // into the scene.
    if (!in_scene_) return;
    bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
    update_active_in_hierarchy(parent_active);
}

void GameObject::update_active_in_hierarchy(bool parent_active) {
    bool now = parent_active && active_self_ && in_scene_;
    // Children depend on this object only through this flag, so if it is unchanged the whole
    // subtree can be skipped.
    if (now == active_in_hierarchy_) {
        return;
    }
    active_in_hierarchy_ = now;
    // Parents are enabled before their children, and disabled after them.
    if (now) {
        world_->object_active_changed(*this, true);
        // The index loop and the shared pointer allow for the child list changing, or the child
        // being dropped from it, during the call.
        for (size_t i = 0; i < children_.size(); ++i) {
            auto keep = children_[i];
            keep->update_active_in_hierarchy(true);
        }
    } else {
        for (size_t i = 0; i < children_.size(); ++i) {
            auto keep = children_[i];
            keep->update_active_in_hierarchy(false);
        }
        world_->object_active_changed(*this, false);
    }
}

void GameObject::detach_from_parent() {
    // The list entry may be the last owner, so self keeps the object alive through the erase. A
    // caller that goes on using the object needs its own shared pointer, as set_parent has.
    auto self = shared_from_this();
    auto& list = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find(list.begin(), list.end(), self);
    if (it != list.end()) list.erase(it);
    parent_ = nullptr;
}

void GameObject::set_parent(GameObject* p, bool keep_world_position) {
    if (p == parent_) return;
    // A cycle would make every loop up the parents endless.
    if (p && (p == this || p->is_descendant_of(this))) {
        log::error("cannot make \"{}\" a child of its own descendant \"{}\"", name, p->name);
        return;
    }
    // Taken before parent_ changes, since both values are computed through the old parents.
    Affine world_xf = local_to_world();
    float world_z = z();
    auto self = shared_from_this();
    bool was_in_scene = in_scene_;
    if (was_in_scene || parent_) detach_from_parent();
    parent_ = p;
    if (p)
        p->children_.push_back(self);
    else
        world_->roots_.push_back(self);
    if (keep_world_position) {
        Affine parent_inv = p ? p->local_to_world().inverse() : Affine{};
        // Under an unrotated parent at x 10 with scale 2, an object at world x 14 with world scale
        // 1 gets local x 2 and scale 0.5.
        Affine local = parent_inv * world_xf;
        local_pos_ = local.t;
        local_rot_ = atan2_stable(local.b, local.a) * kRadToDeg;
        // sx is a length and so never negative; a mirror ends up in sy. Scale (-1, 1) without
        // rotation comes back as 180 degrees with (1, -1). Shear cannot be expressed in these
        // fields and is lost.
        float sx = std::sqrt(local.a * local.a + local.b * local.b);
        float sy = (local.a * local.d - local.b * local.c) / (sx == 0 ? 1 : sx);
        local_scale_ = {sx, sy};
        local_z_ = world_z - (p ? p->z() : 0.0f);
    }
    ++transform_version_;
    if (step_listed_) {
        // A new parent: the last step's motion was in the old parent's space; start afresh.
        step_from_ = local_pos_;
        step_from_rot_ = local_rot_;
        step_move_ = {};
        step_turn_ = 0;
    }
    bool parent_active = p ? p->active_in_hierarchy_ : true;
    bool parent_in_scene = p ? p->in_scene_ : was_in_scene;
    // The whole subtree needs its new in_scene_ before update_active_in_hierarchy runs, because
    // that flag is part of the active test.
    if (parent_in_scene != in_scene_) {
        walk([&](GameObject& o) {
            o.in_scene_ = parent_in_scene;
            return true;
        });
    }
    update_active_in_hierarchy(parent_active);
}

void GameObject::set_as_first_sibling() {
    // Holds the object while it is in no list.
    auto self = shared_from_this();
    auto& list = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find(list.begin(), list.end(), self);
    if (it == list.end()) return;
    list.erase(it);
    list.insert(list.begin(), self);
}

void GameObject::set_as_last_sibling() {
    auto self = shared_from_this();
    auto& list = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find(list.begin(), list.end(), self);
    if (it == list.end()) return;
    list.erase(it);
    list.push_back(self);
}

size_t GameObject::sibling_index() const {
    auto& list = parent_ ? parent_->children_ : world_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    // Also the answer when the object is in no list, so 0 does not prove that it is first.
    return 0;
}

GameObject* GameObject::find_child(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        // The first child with the name wins and there is no going back: if two children are
        // called a, a/b is looked up only under the first. An empty path gives null.
        for (auto& c : cur->children_)
            if (c->name == part) {
                next = c.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur == this ? nullptr : cur);
}

// An object is not its own descendant, which is why set_parent tests that case separately.
bool GameObject::is_descendant_of(const GameObject* other) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == other) return true;
    return false;
}

namespace {

// The lists a walk goes through, copied onto one stack per thread: f may add or remove
// children, so a walk goes through the list as it was when it got there, and the copies take
// no allocation once the stack has grown to the deepest walk's size.
std::vector<std::shared_ptr<GameObject>>& walk_stack() {
    thread_local std::vector<std::shared_ptr<GameObject>> stack;
    return stack;
}

}  // namespace

void walk_list(const std::vector<std::shared_ptr<GameObject>>& list,
               const std::function<bool(GameObject&)>& f) {
    if (list.empty()) return;
    auto& stack = walk_stack();
    const size_t begin = stack.size();
    stack.insert(stack.end(), list.begin(), list.end());
    const size_t end = stack.size();
    // Walks that f starts push above `end` and pop back to it; the stack may move meanwhile,
    // so each entry is read by index.
    for (size_t i = begin; i < end; ++i) {
        // The plain pointer stays valid even if the stack reallocates, because the moved entry
        // still owns the object.
        GameObject* o = stack[i].get();
        o->walk(f);
    }
    // One by one: an object let go here may run code that walks (the stack is whole again).
    while (stack.size() > begin) {
        std::shared_ptr<GameObject> last = std::move(stack.back());
        stack.pop_back();
    }
}

void GameObject::walk(const std::function<bool(GameObject&)>& f) {
    // Returning false skips this object's children only; its siblings are still visited.
    if (!f(*this)) return;
    walk_list(children_, f);
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name : name;
}

void GameObject::set_local_position(Vec2 p) {
    before_pose_change();
    local_pos_ = p;
    ++transform_version_;
}
void GameObject::set_local_rotation(float deg) {
    before_pose_change();
    local_rot_ = deg;
    ++transform_version_;
}

// Must run before the pose is overwritten. Only the first change in a step saves the starting
// pose, so moving from 0 to 3 and then to 5 still counts from 0. step_listed_ prevents a second
// entry in the world's list.
void GameObject::before_pose_change() {
    if (!in_scene_) return;
    const Time& t = world_->time();
    if (!t.in_fixed_step || step_seen_ == t.step_count) return;
    step_seen_ = t.step_count;
    step_from_ = local_pos_;
    step_from_rot_ = local_rot_;
    if (!step_listed_) {
        step_listed_ = true;
        world_->stepped_objects_.push_back(weak_from_this());
    }
}

void GameObject::draw_with(GameObject* leader, Vec2 axes) {
    // A null leader, or the object itself, ends the following. The weak pointer lets a destroyed
    // leader drop out.
    draw_leader_ =
        leader && leader != this ? leader->weak_from_this() : std::weak_ptr<GameObject>{};
    draw_axes_ = axes;
}

Affine GameObject::drawn_to_world(float alpha) const {
    // Alpha 1 draws the current pose and 0 the one before the step's motion: at x 10 after a move
    // of 4, alpha 0.25 gives 10 - 4 * 0.75 = 7. Scale is not smoothed.
    float lag = 1 - alpha;
    Affine local = step_listed_ ? Affine::trs(local_pos_ - step_move_ * lag,
                                              local_rot_ - step_turn_ * lag, local_scale_)
                                : Affine::trs(local_pos_, local_rot_, local_scale_);
    Affine m = parent_ ? parent_->drawn_to_world(alpha) * local : local;
    if (auto leader = draw_leader_.lock()) {
        Vec2 d = leader->drawn_lag(alpha);
        m.t = m.t + Vec2{d.x * draw_axes_.x, d.y * draw_axes_.y};
    }
    return m;
}

float GameObject::drawn_rotation(float alpha) const {
    float r = step_listed_ ? local_rot_ - step_turn_ * (1 - alpha) : local_rot_;
    return parent_ ? parent_->drawn_rotation(alpha) + r : r;
}

Vec2 GameObject::drawn_lag(float alpha) const {
    // If nothing up the chain has moved in a step or follows a live leader, the drawn and real
    // positions agree, and the matrix work is skipped.
    if (draw_leader_.expired() && !step_listed_) {
        bool any = false;
        for (const GameObject* p = parent_; p && !any; p = p->parent_)
            any = p->step_listed_ || !p->draw_leader_.expired();
        if (!any) return {};
    }
    return drawn_position(alpha) - position();
}
void GameObject::set_local_scale(Vec2 s) {
    local_scale_ = s;
    ++transform_version_;
}

Affine GameObject::local_to_world() const {
    Affine local = Affine::trs(local_pos_, local_rot_, local_scale_);
    return parent_ ? parent_->local_to_world() * local : local;
}

Vec2 GameObject::position() const {
    return parent_ ? parent_->local_to_world().apply(local_pos_) : local_pos_;
}
float GameObject::z() const {
    return parent_ ? parent_->z() + local_z_ : local_z_;
}
float GameObject::rotation() const {
    return parent_ ? parent_->rotation() + local_rot_ : local_rot_;
}
// Multiplies axis by axis and ignores rotation, so it is exact only while no turned object sits
// under an unevenly scaled one.
Vec2 GameObject::lossy_scale() const {
    Vec2 s = local_scale_;
    for (const GameObject* p = parent_; p; p = p->parent_)
        s = {s.x * p->local_scale_.x, s.y * p->local_scale_.y};
    return s;
}

void GameObject::set_position(Vec2 p) {
    set_local_position(parent_ ? parent_->local_to_world().inverse().apply(p) : p);
}
void GameObject::set_position(Vec2 p, float world_z) {
    // The z change relies on set_position below to raise transform_version_.
    local_z_ = world_z - (parent_ ? parent_->z() : 0.0f);
    set_position(p);
}
void GameObject::set_rotation(float deg) {
    set_local_rotation(parent_ ? deg - parent_->rotation() : deg);
}

Component& GameObject::add_component(std::shared_ptr<Component> c, const TypeInfo* type) {
    if (!type) {
        // typeid on a reference gives the object's real class, not Component.
        const Component& added = *c;
        type = Registry::global().find_by_cpp(typeid(added).name());
    }
    c->object_ = this;
    c->type_ = type;
    components_.push_back(c);
    Component& ref = *c;
    // The owner and type are set by now, so the world can use them. Outside the scene the
    // component is only stored.
    if (in_scene_) world_->component_added(ref);
    return ref;
}

Component* GameObject::get_by_type_name(std::string_view type_name) const {
    for (auto& c : components_)
        if (c->type() && c->type()->name == type_name) return c.get();
    return nullptr;
}

void GameObject::remove_component(Component& c) {
    world_->destroy(c);
}

}  // namespace zl
