/*
 * Drives one game world: it keeps the object tree, calls the component hooks, and advances game
 * time, physics steps, routines and delayed calls. frame() is the entry point and fixes the order:
 * clocks, pending starts, physics steps, updates, routines, invokes, late updates, then queued
 * destroys and a possible scene switch. Hooks may create, destroy or disable things at any point,
 * so the loops here go by index or over copies, hold owning pointers during calls, and mark
 * entries dead to be erased later. A component goes through activate() to wake up, and through the
 * start queue before it gets updates.
 */
#include "engine/core/world.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace zl {

// Game time is summed from float frame times; a wait compares with this slack so that 60 frames
// of 1/60 s count as one second.
constexpr double kTimeSlack = 1e-5;

// Owner and behaviour are weak, so a waiting routine does not keep its object alive. The handle is
// a plain one: the entry must stay listed until compact_routines() destroys the coroutine frame,
// and that must happen once. The name is a copy because it is needed for logging long after the
// start call returned.
struct World::RoutineEntry {
    Routine::Handle h;
    std::weak_ptr<GameObject> owner;
    std::weak_ptr<Component> behaviour;
    std::string name;
    bool dead = false;
};

// A repeat of zero or less means a single call. The frame records when the entry was made, so that
// tick_invokes() can hold it back until a later frame even with no delay.
struct World::InvokeEntry {
    std::weak_ptr<Component> target;
    std::string handler;
    double due = 0;
    float repeat = -1;
    uint64_t frame = 0;
    bool dead = false;
};

// The promise reads the clock through its world pointer, which start_routine() sets before the
// first resume. Without a world the wait counts from frame 0.
void Routine::promise_type::wait_frames() {
    wait = Wait::Frame;
    wait_frame = world ? world->time().frame_count : 0;
}

// Stores an absolute deadline on the chosen clock: wait(1.5) begun at game time 12.0 gives 13.5.
// tick_routines() must compare it with the same clock, which is why the two kinds of wait stay
// apart.
void Routine::promise_type::wait_seconds(double s, bool unscaled) {
    wait = unscaled ? Wait::Unscaled : Wait::Seconds;
    wait_frame = world ? world->time().frame_count : 0;
    double now = world ? (unscaled ? world->time().unscaled_time : world->time().time) : 0;
    until_time = now + s;
}

void Routine::promise_type::wait_until(std::function<bool()> f) {
    wait = Wait::Until;
    wait_frame = world ? world->time().frame_count : 0;
    until = std::move(f);
}

World::World() = default;

// The systems go last, because clear_scene() still tells each of them that the scene is unloading
// and runs the destroy hooks of the objects.
World::~World() {
    clear_scene();
    compact_routines();
    systems_.clear();
}

PhysicsScene& World::physics() {
    return *physics_;
}

// The returned reference stays good when more systems are added: the vector moves its owning
// pointers, not the systems.
System& World::add_system(std::unique_ptr<System> s) {
    systems_.push_back(std::move(s));
    return *systems_.back();
}

// ---------------------------------------------------------------------------------------------
// main loop

bool World::call_hook(Component& c, void (Component::*hook)(), const char* what) {
    // An exception ends here, so one failing hook does not stop the other components or the rest
    // of the frame. The caller must keep the component alive during the call, since its type and
    // path are read after a throw.
    try {
        (c.*hook)();
        return true;
    } catch (const std::exception& e) {
        log::error("{} of {} on \"{}\" threw: {}", what, c.type_name(), c.object().path(),
                   e.what());
    } catch (...) {
        log::error("{} of {} on \"{}\" threw", what, c.type_name(), c.object().path());
    }
    return false;
}

// Runs one hook over its list in the order in which the components first woke. Only components
// that are started, enabled and on an active object take part; the others stay listed and are
// tested again on the next pass.
void World::step_list(std::vector<std::weak_ptr<Component>>& list, void (Component::*hook)()) {
    bool gaps = false;
    const char* what = hook == &Component::update         ? "update"
                       : hook == &Component::fixed_update ? "fixed_update"
                                                          : "late_update";
    // New entries appended while stepping are not started yet, so they are skipped this pass.
    for (size_t i = 0; i < list.size(); ++i) {
        // The lock keeps the component alive while its own hook runs, even if that hook destroys
        // it.
        auto c = list[i].lock();
        if (!c) {
            gaps = true;
            continue;
        }
        if (!c->started_ || !c->enabled_ || !c->object_->active_in_hierarchy()) continue;
        call_hook(*c, hook, what);
    }
    // Expired entries are erased after the loop, so no index shifts while hooks run.
    if (gaps) std::erase_if(list, [](auto& w) { return w.expired(); });
}

void World::frame(float real_dt_sec) {
    Time& t = time_;
    // The observer gets the raw frame time, before it is clamped.
    if (input_.observer) input_.observer->frame_started(real_dt_sec);
    // The count goes up before anything else runs, so waits and invokes begun in this frame carry
    // its number and become ready in the next frame at the earliest.
    t.frame_count++;
    float udt = std::clamp(real_dt_sec, 0.0f, t.max_delta);
    t.unscaled_delta = udt;
    t.frame_delta = udt * std::max(0.0f, t.time_scale);
    t.time += t.frame_delta;
    t.scene_time += t.frame_delta;
    t.unscaled_time += udt;

    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->early_step(*this);
    run_pending_starts();

    t.accumulator += t.frame_delta;
    int steps = 0;
    // With a step of 0.02 and frames of 1/60 s, the first frame runs no step and the next five run
    // one each: 0.0333, 0.03, 0.0267, 0.0233 and 0.02 are left to spend before each step. The
    // slack lets the last one through when rounding leaves it just short.
    while (t.accumulator + kTimeSlack >= t.fixed_delta && steps < t.max_steps_per_frame) {
        t.in_fixed_step = true;
        ++t.step_count;
        step_list(fixed_updates_, &Component::fixed_update);
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixed_step(*this, t.fixed_delta);
        t.in_fixed_step = false;
        // Must run before the next step raises step_count, because it compares that count with the
        // step in which each object was last seen.
        finish_step_motion();
        t.accumulator -= t.fixed_delta;
        ++steps;
        // Destroys that are due take effect between steps, so the next step no longer meets those
        // objects. The scene switch is held back until the end of the frame.
        flush(false);
        run_pending_starts();
    }
    // A frame that needed more steps than allowed drops the rest: the game slows, never spirals.
    if (steps == t.max_steps_per_frame && t.accumulator > t.fixed_delta) t.accumulator = 0;
    // The slack lets a step run slightly early, which can leave a tiny negative rest.
    if (t.accumulator < 0) t.accumulator = 0;

    run_pending_starts();
    step_list(updates_, &Component::update);
    tick_routines();
    tick_invokes();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->frame_step(*this);
    step_list(late_updates_, &Component::late_update);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->late_step(*this);
    flush(true);
    if (store_) store_->tick(t.unscaled_time);
}

namespace {
// Objects with this tag, and everything below them, are left out of the state hash.
constexpr std::string_view kDrawnOnlyTag = "drawn_only";
}  // namespace

uint64_t World::state_hash() {
    StateHash hs;
    hs.pod(time_.frame_count), hs.pod(time_.step_count), hs.pod(time_.time);
    hs.pod(time_.time_scale);
    // The hash draws from a copy, so taking it does not advance the world's own generator and
    // change later play.
    Random r = random_;
    hs.pod(r.next_u64());
    walk([&](GameObject& o) {
        // What is only drawn, never played (a ghost of an earlier run), stays out.
        if (o.tag == kDrawnOnlyTag) return false;
        // The count leaves out drawn-only children, so a parent hashes the same with or without
        // them: three children, one of them tagged, count as two.
        size_t hashed_children = 0;
        for (auto& c : o.children()) hashed_children += c->tag != kDrawnOnlyTag;
        hs.str(o.name), hs.str(o.tag), hs.pod(o.layer);
        hs.pod(o.active_self()), hs.pod(o.active_in_hierarchy());
        hs.pod(o.local_position()), hs.pod(o.local_z()), hs.pod(o.local_rotation());
        hs.pod(o.local_scale()), hs.pod(hashed_children);
        for (auto& c : o.components()) {
            hs.str(c->type_name());
            hs.pod(c->enabled());
        }
        return true;
    });
    if (store_) store_->hash_state(hs);
    return hs.h;
}

// Climbs from the object to its root and puts each sibling index in front, so the root's index
// comes first: the second child of the first root is {0, 1}. A path holds only as long as the
// sibling order above and at the object does not change.
std::vector<int32_t> World::index_path(const GameObject& obj) const {
    std::vector<int32_t> path;
    for (const GameObject* o = &obj; o; o = o->parent()) {
        const auto& siblings = o->parent() ? o->parent()->children() : roots_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [o](const std::shared_ptr<GameObject>& s) { return s.get() == o; });
        path.insert(path.begin(), int32_t(it - siblings.begin()));
    }
    return path;
}

// The reverse of index_path(). An empty path or an index out of range at some level gives null.
GameObject* World::at_index_path(const std::vector<int32_t>& path) const {
    GameObject* o = nullptr;
    for (int32_t i : path) {
        const auto& level = o ? o->children() : roots_;
        if (i < 0 || size_t(i) >= level.size()) return nullptr;
        o = level[size_t(i)].get();
    }
    return o;
}

// Tells how far the clock is into the next physics step, from 0 to 1: an accumulator of 0.005 with
// a step of 0.02 gives 0.25. The negated test also sends a step length that is not a number to 1.
float World::draw_alpha() const {
    if (!(time_.fixed_delta > 0)) return 1;
    return float(std::clamp(time_.accumulator / time_.fixed_delta, 0.0, 1.0));
}

// A step that carries an object further than this (units, in its parent's space) is a hop (a
// backdrop tile jumping ahead, a respawn): drawn at once, never slid across the screen.
constexpr float kHopDistance = 3.0f;

// Works out how far each listed object moved and turned in the step just run, from the position
// and angle saved in step_from_ and step_from_rot_. Objects not seen in this step have their
// motion cleared and leave the list.
void World::finish_step_motion() {
    uint64_t step = time_.step_count;
    std::erase_if(stepped_objects_, [&](std::weak_ptr<GameObject>& w) {
        auto o = w.lock();
        if (!o) return true;
        if (o->step_seen_ != step) {
            // Left alone in this step: drawn where it is from now on.
            o->step_move_ = {};
            o->step_turn_ = 0;
            o->step_listed_ = false;
            return true;
        }
        Vec2 d = o->local_pos_ - o->step_from_;
        // The remainder takes the short way round: from 350 to 10 degrees the plain difference is
        // -340, which becomes a turn of 20.
        float turn = std::remainder(o->local_rot_ - o->step_from_rot_, 360.0f);
        if (d.length() > kHopDistance) d = {}, turn = 0;
        o->step_move_ = d;
        o->step_turn_ = turn;
        return false;
    });
}

void World::flush(bool allow_scene_switch) {
    if (!destroys_.empty()) {
        // Destroys may queue more destroys (on_destroy hooks); take the due ones first.
        std::vector<Destroy> due;
        // Due entries are moved out before any hook runs, because hooks can append to destroys_
        // while the batch is being worked through. What they queue waits for a later flush, even
        // if it is due already.
        std::erase_if(destroys_, [&](Destroy& d) {
            if (d.due <= time_.time + kTimeSlack) {
                due.push_back(std::move(d));
                return true;
            }
            return false;
        });
        for (auto& d : due) {
            if (auto* o = d.obj.get()) destroy_now(*o);
            if (auto* c = d.comp.get()) {
                GameObject& o = c->object();
                if (c->enable_called_) {
                    c->enable_called_ = false;
                    call_hook(*c, &Component::on_disable, "on_disable");
                }
                if (c->awoken_) call_hook(*c, &Component::on_destroy, "on_destroy");
                stop_routines(*c);
                // This comes last because it can drop the last owner of the component, and the
                // hooks and stop_routines() above still use it.
                std::erase_if(o.components_, [&](auto& p) { return p.get() == c; });
            }
        }
    }
    compact_routines();
    if (allow_scene_switch && scenes_) scenes_->advance();
}

// ---------------------------------------------------------------------------------------------
// objects

GameObject& World::create(std::string name, GameObject* parent) {
    auto o = std::make_shared<GameObject>(*this, std::move(name));
    return attach(std::move(o), parent);
}

// The in-scene flag is set on the whole subtree before activation. Under a parent that is outside
// the scene, activation is skipped, so the subtree's components are not woken from here.
GameObject& World::attach(std::shared_ptr<GameObject> obj, GameObject* parent) {
    GameObject& o = *obj;
    o.parent_ = parent;
    if (parent)
        parent->children_.push_back(obj);
    else
        roots_.push_back(obj);
    bool in_scene = parent ? parent->in_scene_ : true;
    o.walk([&](GameObject& x) {
        x.in_scene_ = in_scene;
        return true;
    });
    if (in_scene) o.update_active_in_hierarchy(parent ? parent->active_in_hierarchy_ : true);
    return o;
}

// The delay runs on game time, so it stalls while the time scale is 0. A negative delay counts as
// none, and the object then goes at the next flush, not during this call.
void World::destroy(GameObject& obj, float delay_sec) {
    destroys_.push_back(Destroy{obj.ref(), {}, time_.time + std::max(0.0f, delay_sec)});
}

void World::destroy(Component& c) {
    destroys_.push_back(Destroy{{}, c.ref(), time_.time});
}

void World::destroy_immediate(GameObject& obj) {
    destroy_now(obj);
}

// Tears down a subtree in two passes. The first runs all hooks while every object still counts as
// in the scene; the second clears the flags. Within one object, each component gets on_disable
// before the first gets on_destroy.
void World::destroy_now(GameObject& obj) {
    // An object that was already torn down and detached is left alone, so a queued destroy after
    // an immediate one does nothing.
    if (obj.destroying_ && !obj.in_scene_ && !obj.parent_) return;
    // Detaching removes the parent's or the root list's hold on the object; this pointer keeps it
    // valid until the function returns.
    auto keep = obj.shared_from_this();
    // Hooks first, children after their parent; then the subtree leaves the scene at once.
    obj.walk([&](GameObject& o) {
        o.destroying_ = true;
        stop_routines(o);
        for (size_t i = 0; i < o.components_.size(); ++i) {
            auto c = o.components_[i];
            if (c->enable_called_) {
                c->enable_called_ = false;
                call_hook(*c, &Component::on_disable, "on_disable");
            }
        }
        for (size_t i = 0; i < o.components_.size(); ++i) {
            auto c = o.components_[i];
            if (c->awoken_) {
                // Cleared before the call, so on_destroy cannot run a second time if the hook
                // leads back here.
                c->awoken_ = false;
                call_hook(*c, &Component::on_destroy, "on_destroy");
            }
        }
        // Calls are marked dead, not erased, because a handler run by tick_invokes() can lead here
        // while that loop goes through the list by index.
        for (auto it = invokes_.begin(); it != invokes_.end(); ++it)
            if (auto t = (*it)->target.lock(); t && &t->object() == &o) (*it)->dead = true;
        return true;
    });
    obj.walk([&](GameObject& o) {
        o.in_scene_ = false;
        o.active_in_hierarchy_ = false;
        return true;
    });
    obj.detach_from_parent();
}

// Systems are told first, while the objects still exist. Only scene_time starts again from zero;
// the other clocks and the frame and step counts carry on into the next scene.
void World::clear_scene() {
    for (auto& s : systems_) s->scene_unloading(*this);
    // destroy_now() takes each root out of roots_, so the loop needs its own list.
    auto roots = roots_;
    for (auto& r : roots) destroy_now(*r);
    roots_.clear();
    destroys_.clear();
    pending_starts_.clear();
    for (auto& e : routines_) e->dead = true;
    for (auto& e : invokes_) e->dead = true;
    compact_routines();
    std::erase_if(invokes_, [](auto& e) { return e->dead; });
    updates_.clear();
    fixed_updates_.clear();
    late_updates_.clear();
    stepped_objects_.clear();
    time_.scene_time = 0;
}

void World::notify_scene_loaded() {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->scene_loaded(*this);
}

// Goes over a copy of the roots, so the callback may add or remove roots; roots added during the
// walk are not visited. The callback returns false to keep the walk out of an object's children.
void World::walk(const std::function<bool(GameObject&)>& f) {
    auto roots = roots_;
    for (auto& r : roots) r->walk(f);
}

size_t World::object_count() {
    size_t n = 0;
    walk([&](GameObject&) {
        ++n;
        return true;
    });
    return n;
}

GameObject* World::find(std::string_view name) {
    GameObject* found = nullptr;
    walk([&](GameObject& o) {
        // Returning false at an inactive object skips everything below it too. The test of found
        // is needed because the walk still visits the remaining roots after a hit.
        if (found || !o.active_in_hierarchy()) return false;
        if (o.name == name) found = &o;
        return !found;
    });
    if (!found) log::content_warning("object", name);
    return found;
}

GameObject* World::find_including_inactive(std::string_view name) {
    GameObject* found = nullptr;
    walk([&](GameObject& o) {
        if (found) return false;
        if (o.name == name) found = &o;
        return !found;
    });
    if (!found) log::content_warning("object", name);
    return found;
}

GameObject* World::find_with_tag(std::string_view tag, bool include_inactive) {
    GameObject* found = nullptr;
    walk([&](GameObject& o) {
        if (found) return false;
        if (!include_inactive && !o.active_in_hierarchy()) return false;
        if (o.tag == tag) found = &o;
        return !found;
    });
    if (!found) log::content_warning("tag", tag);
    return found;
}

// Unlike the single searches, an empty result is not logged.
std::vector<GameObject*> World::find_all_with_tag(std::string_view tag, bool include_inactive) {
    std::vector<GameObject*> out;
    walk([&](GameObject& o) {
        if (!include_inactive && !o.active_in_hierarchy()) return false;
        if (o.tag == tag) out.push_back(&o);
        return true;
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// component life cycle

void World::component_added(Component& c) {
    if (c.object_->active_in_hierarchy()) activate(c);
}

// Wakes a component once, then enables it if it may run. Each flag is set before its hook is
// called, so a hook that leads back here does not run twice.
void World::activate(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        auto w = c.weak_from_this();
        const TypeInfo* t = c.type_;
        // Without type information it is unknown which hooks the type has, so the component goes
        // into all three lists.
        if (!t || t->has_update) updates_.push_back(w);
        if (!t || t->has_fixed_update) fixed_updates_.push_back(w);
        if (!t || t->has_late_update) late_updates_.push_back(w);
        call_hook(c, &Component::awake, "awake");
    }
    // The state is tested after awake, because awake may have disabled the component or its
    // object. enable_called_ pairs the hooks: on_disable is called only after an on_enable.
    if (c.enabled_ && !c.enable_called_ && c.object_->active_in_hierarchy()) {
        c.enable_called_ = true;
        call_hook(c, &Component::on_enable, "on_enable");
        if (!c.started_) queue_start(c);
    }
}

void World::deactivate(Component& c) {
    if (c.enable_called_) {
        c.enable_called_ = false;
        call_hook(c, &Component::on_disable, "on_disable");
    }
}

void World::object_active_changed(GameObject& o, bool now_active) {
    auto keep = o.shared_from_this();
    for (size_t i = 0; i < o.components_.size(); ++i) {
        auto c = o.components_[i];
        if (now_active)
            activate(*c);
        else
            deactivate(*c);
    }
    // Like a hidden object's routines in the engines we grew up on: they end with the object.
    if (!now_active) stop_routines(o);
}

// Expects enabled_ to hold the new value already, since activate() reads it. A component that has
// not woken or sits on an inactive object needs nothing now; activate() looks at enabled_ when the
// object becomes active. Disabling only the component does not end its routines, whereas
// deactivating the object does.
void World::component_set_enabled(Component& c, bool on) {
    if (!c.awoken_ || !c.object_->active_in_hierarchy()) return;
    if (on)
        activate(c);
    else
        deactivate(c);
}

void World::queue_start(Component& c) {
    if (c.start_queued_ || c.started_) return;
    c.start_queued_ = true;
    pending_starts_.push_back(c.weak_from_this());
}

void World::run_pending_starts() {
    // Repeats until the queue stays empty, so components that a start hook creates are started in
    // the same call.
    while (!pending_starts_.empty()) {
        auto batch = std::move(pending_starts_);
        pending_starts_.clear();
        for (auto& w : batch) {
            auto c = w.lock();
            if (!c) continue;
            // Cleared even when the component cannot start now; otherwise queue_start() would
            // refuse it when it is enabled again.
            c->start_queued_ = false;
            if (c->started_ || !c->active_and_enabled()) continue;
            // Set before the hook, so a start that throws is not tried again and the component
            // still gets its updates.
            c->started_ = true;
            call_hook(*c, &Component::start, "start");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// routines

void World::start_routine(Behaviour& owner, Routine r, std::string_view name) {
    Routine::Handle h = r.release();
    if (!h) return;
    if (!owner.object().active_in_hierarchy()) {
        // An inactive object cannot run routines.
        log::warn("routine \"{}\" not started: \"{}\" is inactive", name, owner.object().path());
        h.destroy();
        return;
    }
    h.promise().world = this;
    auto e = std::make_unique<RoutineEntry>();
    e->h = h;
    e->owner = owner.object().weak_from_this();
    e->behaviour = owner.weak_from_this();
    e->name = std::string(name);
    RoutineEntry* entry = e.get();
    // Listed before the first resume, so that a body which destroys or deactivates its own object
    // can be found and marked by stop_routines().
    routines_.push_back(std::move(e));
    // Runs at once up to its first wait.
    ++resume_depth_;
    h.resume();
    --resume_depth_;
    // The frame is still readable here even if the body has ended, because the coroutine suspends
    // at its end instead of freeing itself.
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& ex) {
            log::error("routine \"{}\" on \"{}\" threw: {}", name, owner.object().path(),
                       ex.what());
        } catch (...) {
            log::error("routine \"{}\" on \"{}\" threw", name, owner.object().path());
        }
        entry->dead = true;
    } else if (h.done()) {
        entry->dead = true;
    }
    compact_routines();
}

// Only marks the entries, since the caller may be running inside one of these routines. Such a
// routine goes on to its next wait and is not resumed after that.
void World::stop_routines(const GameObject& owner) {
    for (auto& e : routines_) {
        auto o = e->owner.lock();
        if (!o || o.get() == &owner) e->dead = true;
    }
}

void World::stop_routines(const Component& owner) {
    for (auto& e : routines_) {
        auto b = e->behaviour.lock();
        if (!b || b.get() == &owner) e->dead = true;
    }
}

size_t World::routine_count() const {
    size_t n = 0;
    for (auto& e : routines_)
        if (!e->dead) ++n;
    return n;
}

// The depth counts nested resumes, as when a routine's body starts another one. Destroying a frame
// that is still running would be undefined, so the outermost caller does the cleaning.
void World::compact_routines() {
    // Coroutine frames are only destroyed outside every resume.
    if (resume_depth_ > 0) return;
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) {
        if (!e->dead) return false;
        e->h.destroy();
        return true;
    });
}

void World::tick_routines() {
    using Wait = Routine::promise_type::Wait;
    const uint64_t frame = time_.frame_count;
    // Routines started during this pass are appended and are not ready in this frame.
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->dead) continue;
        auto owner = e->owner.lock();
        if (!owner || !owner->active_in_hierarchy()) {
            e->dead = true;
            continue;
        }
        auto& p = e->h.promise();
        // A wait begun in frame 10 is first looked at in frame 11, whatever its kind.
        if (frame <= p.wait_frame) continue;
        bool ready = false;
        switch (p.wait) {
            case Wait::None:
            case Wait::Frame:
                ready = true;
                break;
            case Wait::Seconds:
                ready = time_.time + kTimeSlack >= p.until_time;
                break;
            case Wait::Unscaled:
                ready = time_.unscaled_time + kTimeSlack >= p.until_time;
                break;
            case Wait::Until:
                ready = !p.until || p.until();
                break;
        }
        if (!ready) continue;
        // The old wait is cleared before the resume, because the body records its next wait during
        // it; clearing afterwards would wipe that one.
        p.wait = Wait::None;
        p.until = nullptr;
        ++resume_depth_;
        e->h.resume();
        --resume_depth_;
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& ex) {
                log::error("routine \"{}\" on \"{}\" threw: {}", e->name, owner->path(), ex.what());
            } catch (...) {
                log::error("routine \"{}\" on \"{}\" threw", e->name, owner->path());
            }
            e->dead = true;
        } else if (e->h.done()) {
            e->dead = true;
        }
    }
    compact_routines();
}

// The handler is looked up now, so a wrong name is logged at the call and nothing is queued.
void World::invoke(Component& target, std::string_view handler, float delay_sec, float repeat_sec) {
    if (!target.type() || !target.type()->handler(handler)) {
        log::error("invoke: {} on \"{}\" has no handler \"{}\"", target.type_name(),
                   target.object().path(), handler);
        return;
    }
    auto e = std::make_unique<InvokeEntry>();
    e->target = target.weak_from_this();
    e->handler = std::string(handler);
    e->due = time_.time + std::max(0.0f, delay_sec);
    e->repeat = repeat_sec;
    e->frame = time_.frame_count;
    invokes_.push_back(std::move(e));
}

// An empty handler name cancels every call to the target. Entries are only marked, so a handler
// may cancel its own repeats.
void World::cancel_invoke(const Component& target, std::string_view handler) {
    for (auto& e : invokes_) {
        auto t = e->target.lock();
        if (t.get() == &target && (handler.empty() || e->handler == handler)) e->dead = true;
    }
}

bool World::is_invoking(const Component& target, std::string_view handler) const {
    for (auto& e : invokes_) {
        auto t = e->target.lock();
        if (!e->dead && t.get() == &target && (handler.empty() || e->handler == handler))
            return true;
    }
    return false;
}

void World::tick_invokes() {
    const uint64_t frame = time_.frame_count;
    for (size_t i = 0; i < invokes_.size(); ++i) {
        InvokeEntry* e = invokes_[i].get();
        if (e->dead) continue;
        auto t = e->target.lock();
        if (!t) {
            e->dead = true;
            continue;
        }
        if (frame <= e->frame || time_.time + kTimeSlack < e->due) continue;
        // The next time counts from the due time, not from the current time, so repeats do not
        // drift: due at 2.5 with a repeat of 0.25 gives 2.75, then 3.0. At most one call is made
        // per frame, and a late entry catches up over the following frames. Both changes come
        // before the call, so a one-shot entry no longer counts as pending inside its own handler.
        if (e->repeat > 0)
            e->due += e->repeat;
        else
            e->dead = true;
        std::string handler = e->handler;  // the entry may move while the handler runs
        Registry::call(*t, handler);
    }
    std::erase_if(invokes_, [](auto& e) { return e->dead; });
}

}  // namespace zl
