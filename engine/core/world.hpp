#pragma once
// The running game: the objects of the current scene, the clock, the main loop's phases, timed
// routines, and the services every behaviour reaches (input, random, saved progress, content).
//
// One frame (World::frame):
//   1. clock: frame time (capped), game time at time_scale, frame count
//   2. systems' early step (the UI takes the touches that land on it), pending start() hooks
//   3. physics: while the accumulator holds a step (at most max_steps_per_frame):
//        fixed_update of every active component, systems' fixed_step (physics world step), then
//        the contacts collected during the step are dispatched, then a flush point
//   4. pending start() hooks (objects spawned by contacts)
//   5. update of every active component
//   6. timed routines and delayed calls
//   7. systems' frame step (tweens, animation)
//   8. late_update of every active component, systems' late step
//   9. flush point: destroyed objects leave, a requested scene switch happens
//  10. saved progress flushed if a change has waited about a second
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/core/random.hpp"
#include "engine/core/recorder.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world_services.hpp"

namespace zl {

// The services of the layers above core. The world knows them by name only and steps them
// through two small interfaces (engine/core/world_services.hpp); each layer defines the world's
// typed accessors for its own service (store(), set_store(): engine/store/world_store.cpp;
// content(), scenes(), spawn(): engine/scene/world_scene.cpp), so core includes nothing else
// of the engine.
class ProgressStore;
class ContentLibrary;
class SceneManager;
class PhysicsScene;
struct TemplateRef;
struct TemplateData;

// Engine services that step with the world (physics, tweens, animation, audio...).
class System {
  public:
    virtual ~System() = default;
    // Frame start, before any behaviour runs: the UI takes its touches here.
    virtual void early_step(World&) {}
    virtual void fixed_step(World&, float /*dt*/) {}
    virtual void frame_step(World&) {}
    virtual void late_step(World&) {}
    // The scene is about to be torn down (objects still exist).
    virtual void scene_unloading(World&) {}
    // A new scene's objects are in place and awake.
    virtual void scene_loaded(World&) {}
};

class World {
    friend class GameObject;

  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- services ---
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Recorder& recorder() { return recorder_; }
    // Without a store set, a private in-memory one (tests and tools).
    ProgressStore& store();
    void set_store(ProgressStore* s);
    bool has_store() const { return store_ != nullptr; }
    // Without a content library set, an empty one.
    const ContentLibrary& content() const;
    void set_content(const ContentLibrary* c) { content_ = c; }
    bool has_content() const { return content_ != nullptr; }
    // Made with the first call.
    SceneManager& scenes();
    PhysicsScene& physics();
    bool has_physics() const { return physics_ != nullptr; }
    // The physics system registers itself here when added.
    void set_physics(PhysicsScene* p) { physics_ = p; }

    // Systems step in the order added; the world owns them.
    System& add_system(std::unique_ptr<System> s);
    template <class S>
    S* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<S*>(s.get())) return t;
        return nullptr;
    }

    // --- the main loop ---
    void frame(float real_dt_sec);
    // Applies queued destroys and a requested scene switch.
    void flush(bool allow_scene_switch = true);
    // How far the clock is past the last physics step, in steps (0..1): what is drawn sits this
    // far between the last two stepped poses (GameObject::drawn_to_world).
    float draw_alpha() const;
    // A hash of the game's state: every object (name, tag, layer, active flags, local pose) and
    // its components (type, enabled), the clock, the random generator and the saved progress.
    // The same scene, seed and inputs give the same hash after the same frames.
    uint64_t state_hash();
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // --- objects ---
    // A new empty object at the scene root (or under parent), active.
    GameObject& create(std::string name, GameObject* parent = nullptr);
    // Puts a built object (and its subtree) into the scene: creation hooks run now.
    GameObject& attach(std::shared_ptr<GameObject> obj, GameObject* parent = nullptr);
    // A copy of a template at a world position, or as a child of parent keeping the template's
    // local layout. Returns nullptr (and logs) if the template is missing.
    GameObject* spawn(const TemplateRef& tpl, GameObject* parent = nullptr);
    GameObject* spawn(const TemplateRef& tpl, Vec2 position, float rotation_deg = 0,
                      GameObject* parent = nullptr);
    GameObject* spawn(std::string_view template_name, Vec2 position, float rotation_deg = 0,
                      GameObject* parent = nullptr);
    // Destroyed at the next flush point, or after delay_sec of game time.
    void destroy(GameObject& obj, float delay_sec = 0);
    void destroy(Component& c);
    void destroy_immediate(GameObject& obj);

    const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }
    // Active objects only, like the scene's own lookups; a miss logs a content warning.
    GameObject* find(std::string_view name);
    GameObject* find_including_inactive(std::string_view name);
    GameObject* find_with_tag(std::string_view tag, bool include_inactive = true);
    std::vector<GameObject*> find_all_with_tag(std::string_view tag, bool include_inactive = true);
    // Where an object sits: its index among the scene's roots, then among each parent's
    // children down to it; and the object at such a path (nullptr if there is none).
    std::vector<int32_t> index_path(const GameObject& obj) const;
    GameObject* at_index_path(const std::vector<int32_t>& path) const;
    // Depth-first over every object in the scene.
    void walk(const std::function<bool(GameObject&)>& f);
    // The same for a lookup that changes nothing (GameObject::search): true if f stopped it.
    template <class F>
    bool search(F&& f) {
        for (const auto& r : roots_)
            if (r->search(f)) return true;
        return false;
    }
    size_t object_count();

    template <class T>
    T* find_first(bool include_inactive = false);
    template <class T>
    std::vector<T*> find_all(bool include_inactive = false);

    // --- routines and delayed calls (see routine.hpp for the tick semantics) ---
    void start_routine(Behaviour& owner, Routine r, std::string_view name);
    void stop_routines(const GameObject& owner);
    void stop_routines(const Component& owner);
    size_t routine_count() const;
    void invoke(Component& target, std::string_view handler, float delay_sec, float repeat_sec);
    void cancel_invoke(const Component& target, std::string_view handler);
    bool is_invoking(const Component& target, std::string_view handler) const;

    // Internal, for components and the scene builder.
    uint64_t next_object_id() { return ++last_id_; }
    void component_added(Component& c);
    void component_set_enabled(Component& c, bool on);
    void object_active_changed(GameObject& o, bool now_active);
    void queue_start(Component& c);
    void clear_scene();  // destroys every object at once (scene switch)
    void notify_scene_loaded();
    void run_pending_starts();

  private:
    struct RoutineEntry;
    struct InvokeEntry;
    struct Destroy {
        Ref<GameObject> obj;
        Ref<Component> comp;
        double due;
    };
    void tick_routines();
    void tick_invokes();
    void compact_routines();
    bool call_hook(Component& c, void (Component::*hook)(), const char* what);
    void step_list(std::vector<std::weak_ptr<Component>>& list, void (Component::*hook)());
    void destroy_now(GameObject& obj);
    void finish_step_motion();
    void awaken(GameObject& obj);
    void activate(Component& c);
    void deactivate(Component& c);

    Time time_;
    Input input_;
    Random random_;
    Recorder recorder_;
    WorldStore* store_ = nullptr;
    const ContentLibrary* content_ = nullptr;
    std::unique_ptr<SceneSwitch> scenes_;
    PhysicsScene* physics_ = nullptr;
    std::vector<std::unique_ptr<System>> systems_;

    std::vector<std::shared_ptr<GameObject>> roots_;
    uint64_t last_id_ = 0;
    bool quit_requested_ = false;

    std::vector<std::weak_ptr<Component>> pending_starts_;
    std::vector<std::weak_ptr<Component>> updates_, fixed_updates_, late_updates_;
    std::vector<Destroy> destroys_;
    // Objects whose pose changed in a recent physics step (drawn between steps).
    std::vector<std::weak_ptr<GameObject>> stepped_objects_;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<std::unique_ptr<InvokeEntry>> invokes_;
    int resume_depth_ = 0;
};

template <class T>
T* World::find_first(bool include_inactive) {
    T* found = nullptr;
    search([&](GameObject& o) {
        if (!include_inactive && !o.active_in_hierarchy()) return Search::Skip;
        found = o.get<T>();
        return found ? Search::Stop : Search::Into;
    });
    return found;
}

template <class T>
std::vector<T*> World::find_all(bool include_inactive) {
    std::vector<T*> out;
    search([&](GameObject& o) {
        if (!include_inactive && !o.active_in_hierarchy()) return Search::Skip;
        for (auto* t : o.get_all<T>()) out.push_back(t);
        return Search::Into;
    });
    return out;
}

}  // namespace zl
