#pragma once
// A named object in the scene tree: tag, physics layer, active flag, transform, components.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace zl {

class World;

// What a search does after looking at an object (GameObject::search).
enum class Search { Into, Skip, Stop };

// A 2D affine transform: p' = m * p + t.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1;  // column-major 2x2: [a c; b d]
    Vec2 t;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + t.x, b * p.x + d * p.y + t.y}; }
    Vec2 apply_dir(Vec2 p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
    Affine operator*(const Affine& o) const;
    Affine inverse() const;
    static Affine trs(Vec2 pos, float deg, Vec2 scale);
};

class GameObject : public std::enable_shared_from_this<GameObject> {
  public:
    explicit GameObject(World& world, std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return *world_; }
    uint64_t id() const { return id_; }
    Ref<GameObject> ref() { return Ref<GameObject>(weak_from_this()); }

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;  // physics layer index (project settings)

    // --- active state ---
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool on);
    // Marked for destruction (gone at the next flush point).
    bool destroying() const { return destroying_; }

    // --- hierarchy ---
    GameObject* parent() const { return parent_; }
    size_t child_count() const { return children_.size(); }
    GameObject* child(size_t i) const {
        return i < children_.size() ? children_[i].get() : nullptr;
    }
    const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
    // Re-parents (nullptr: to the scene root). keep_world_position keeps where it is on screen.
    void set_parent(GameObject* parent, bool keep_world_position = true);
    void set_as_first_sibling();
    void set_as_last_sibling();
    size_t sibling_index() const;
    // A direct child by name, or a path "a/b/c" below this object.
    GameObject* find_child(std::string_view path) const;
    bool is_descendant_of(const GameObject* other) const;
    // Depth-first, this object first, children in order. Return false from f to skip a subtree.
    void walk(const std::function<bool(GameObject&)>& f);
    // The same order for a lookup that changes nothing: f returns Into to go on into the
    // object's children, Skip to pass over them, Stop to end the search there (search() then
    // returns true). Nothing is copied on the way, so f must not add, remove or move objects.
    template <class F>
    bool search(F&& f);
    // The path from the scene root, "a/b/c", for messages.
    std::string path() const;

    // --- transform ---
    Vec2 local_position() const { return local_pos_; }
    float local_z() const { return local_z_; }
    float local_rotation() const { return local_rot_; }  // degrees, counter-clockwise
    Vec2 local_scale() const { return local_scale_; }
    void set_local_position(Vec2 p);
    void set_local_position(Vec2 p, float z) {
        local_z_ = z;
        set_local_position(p);
    }
    void set_local_z(float z) { local_z_ = z; }
    void set_local_rotation(float deg);
    void set_local_scale(Vec2 s);

    Vec2 position() const;
    float z() const;
    float rotation() const;
    Vec2 lossy_scale() const;
    void set_position(Vec2 p);
    void set_position(Vec2 p, float z);
    void set_rotation(float deg);
    void translate(Vec2 d) { set_position(position() + d); }
    void rotate(float deg) { set_local_rotation(local_rot_ + deg); }
    Affine local_to_world() const;
    Affine world_to_local() const { return local_to_world().inverse(); }
    // Bumped on every transform change of this object (not of its parents); physics bodies use it
    // to notice a teleport.
    uint64_t transform_version() const { return transform_version_; }

    // --- where it is drawn ---
    // Objects moved inside physics steps are drawn between their last two stepped poses, so they
    // advance every frame although they move only when a step runs. `alpha` is how far the clock
    // is past the last step, in steps (World::draw_alpha). Game logic keeps the stepped pose
    // above; only drawing uses these.
    Affine drawn_to_world(float alpha) const;
    Vec2 drawn_position(float alpha) const { return drawn_to_world(alpha).t; }
    float drawn_rotation(float alpha) const;
    // The change of the local pose in the last physics step that moved the object (zero when the
    // last step left it alone, or moved it further than an interpolation makes sense: a hop).
    Vec2 step_motion() const { return step_move_; }
    float step_turn() const { return step_turn_; }
    // Drawn with the same lag as `leader` along the chosen axes (1 or 0): a camera that follows
    // in update a rider moved in physics steps. nullptr stops it.
    void draw_with(GameObject* leader, Vec2 axes = {1, 1});

    // --- components ---
    template <class T, class... A>
    T& add(A&&... args);
    // Adds a component made elsewhere (the scene builder).
    Component& add_component(std::shared_ptr<Component> c, const TypeInfo* type);
    template <class T>
    T* get() const;
    template <class T>
    T* get_in_children(bool include_inactive = false) const;
    template <class T>
    T* get_in_parent() const;
    template <class T>
    std::vector<T*> get_all() const;
    template <class T>
    std::vector<T*> get_all_in_children(bool include_inactive = false) const;
    Component* get_by_type_name(std::string_view type_name) const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    void remove_component(Component& c);

    // Template the object was spawned from (empty for plain scene objects).
    std::string template_name;

  private:
    friend class World;
    friend class SceneBuilder;
    void update_active_in_hierarchy(bool parent_active);
    void detach_from_parent();
    void before_pose_change();
    Vec2 drawn_lag(float alpha) const;  // drawn minus stepped world position of this object

    World* world_;
    uint64_t id_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;  // true once attached to the scene and active
    bool destroying_ = false;
    bool in_scene_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    Vec2 local_pos_;
    float local_z_ = 0;
    float local_rot_ = 0;
    Vec2 local_scale_{1, 1};
    uint64_t transform_version_ = 0;
    // Motion of the local pose in physics steps (see drawn_to_world).
    uint64_t step_seen_ = 0;  // the step in which the pose was first changed
    bool step_listed_ = false;
    Vec2 step_from_;
    float step_from_rot_ = 0;
    Vec2 step_move_;
    float step_turn_ = 0;
    std::weak_ptr<GameObject> draw_leader_;
    Vec2 draw_axes_{1, 1};
};

template <class T, class... A>
T& GameObject::add(A&&... args) {
    auto c = std::make_shared<T>(std::forward<A>(args)...);
    T& r = *c;
    add_component(std::move(c), nullptr);
    return r;
}

template <class T>
T* GameObject::get() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::get_in_children(bool include_inactive) const {
    if (auto* t = get<T>()) return t;
    for (auto& ch : children_) {
        if (!include_inactive && !ch->active_self()) continue;
        if (auto* t = ch->get_in_children<T>(include_inactive)) return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::get_in_parent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (auto* t = o->get<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_all() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
std::vector<T*> GameObject::get_all_in_children(bool include_inactive) const {
    std::vector<T*> out = get_all<T>();
    for (auto& ch : children_) {
        if (!include_inactive && !ch->active_self()) continue;
        auto sub = ch->get_all_in_children<T>(include_inactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

// GameObject::walk over each object of a list in turn, through the list as it is now (f may
// change it).
void walk_list(const std::vector<std::shared_ptr<GameObject>>& list,
               const std::function<bool(GameObject&)>& f);

template <class F>
bool GameObject::search(F&& f) {
    switch (f(*this)) {
        case Search::Stop:
            return true;
        case Search::Skip:
            return false;
        case Search::Into:
            break;
    }
    for (const auto& c : children_)
        if (c->search(f)) return true;
    return false;
}

}  // namespace zl

namespace zl {
template <class T>
T* find_component_on(GameObject* o) {
    return o ? o->get<T>() : nullptr;
}
}  // namespace zl
