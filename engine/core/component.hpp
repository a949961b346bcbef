#pragma once
// Components sit on game objects. Engine components (bodies, colliders, sprites, widgets) and the
// game's behaviours share one base and one set of hooks; the world calls a hook only on the types
// that override it (the registry records which ones do).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace zl {

class GameObject;
class World;
class Collider;
struct TypeInfo;
class Routine;
class ReadContext;

// What a behaviour hears when a collision contact begins (never for triggers).
struct Collision {
    GameObject* other = nullptr;  // the object of the other collider
    Collider* other_collider = nullptr;
    Collider* self_collider = nullptr;
    std::string_view other_tag;
    Vec2 relative_velocity;  // velocity of the other body minus ours, world units/s
    Vec2 point;
};

class Component : public std::enable_shared_from_this<Component> {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& object() const { return *object_; }
    World& world() const;
    const TypeInfo* type() const { return type_; }
    std::string_view type_name() const;

    // A disabled component gets no frame or physics steps but still receives contacts.
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool active_and_enabled() const;

    // Hooks, in the order a component meets them.
    virtual void awake() {}         // its object is created (first time active in the hierarchy)
    virtual void on_enable() {}     // becomes enabled and active
    virtual void start() {}         // before its first frame step; after every awake of its scene
    virtual void fixed_update() {}  // every physics step
    virtual void update() {}        // every frame
    virtual void late_update() {}   // every frame, after all frame steps and routines
    virtual void on_disable() {}
    virtual void on_destroy() {}  // only if it had awoken
    virtual void on_trigger_enter(Collider& /*other*/) {}
    virtual void on_trigger_exit(Collider& /*other*/) {}
    virtual void on_collision_enter(const Collision& /*c*/) {}

    // Checks at load, once the file's references are resolved, what a field reader alone cannot
    // (a button's handler exists on its target, say). Report with ctx.error(json_path + ...), so
    // the message names the file and the component's place in it.
    virtual void validate(const ReadContext& /*ctx*/, const std::string& /*json_path*/) const {}

    template <class T = Component>
    Ref<T> ref() {
        return Ref<T>(std::weak_ptr<T>(std::static_pointer_cast<T>(shared_from_this())));
    }

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

  private:
    friend class GameObject;
    friend class World;
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool enable_called_ = false;  // on_enable delivered and not yet matched by on_disable
};

// The base of the game's behaviours: adds routines and delayed calls, owned by the object.
class Behaviour : public Component {
  public:
    // Runs the routine at once up to its first wait; it then lives until it ends, its object is
    // destroyed or deactivated. Disabling the behaviour does not stop it.
    void start_routine(Routine r, std::string_view name = "routine");
    void stop_routines();
    // Calls one of this behaviour's named handlers after `delay_sec` of game time.
    void invoke(std::string_view handler, float delay_sec);
    void invoke_repeating(std::string_view handler, float delay_sec, float repeat_sec);
    void cancel_invoke(std::string_view handler = {});
    bool is_invoking(std::string_view handler) const;
};

}  // namespace zl
