/*
 * Starts tweens, keeps their shared state and moves them on once per frame. The making functions
 * hand a TweenState to the world's TweenSystem and return a Handle that holds it weakly, so
 * options and kills act on the same state the system steps. In frame_step a tween waits out its
 * delay, begin() reads its start value and kills rivals on the same property, and apply() then
 * writes eased values until the last cycle ends. Ending is a matter of setting the dead flag; the
 * entries themselves are erased after the pass, so callbacks may kill or make tweens in the middle
 * of it.
 */
#include "engine/tween/tween.hpp"

#include <cmath>
#include <exception>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"

namespace zl {

namespace tween {

// The system's list owns this state and handles watch it through weak pointers, so a handle goes
// quiet once the system drops the entry. Everything below on_complete is progress kept by step()
// and begin(), not an option set by the caller.
struct TweenState {
    Ref<GameObject> target;
    Property prop = Property::Value;
    Ref<Component> comp;  // the RectTransform, Image or Text driven, if any
    bool comp_is_text = false;
    std::function<void(float)> setter;

    float from[2] = {0, 0}, to[2] = {0, 0};
    float duration = 0;  // seconds
    float delay = 0;     // seconds
    Ease curve = Ease::Linear;
    int cycles = 1;  // < 0: forever
    bool unscaled = false;
    std::function<void()> on_complete;

    bool stepped = false;  // had its first (zero-length) update
    bool started = false;  // past its delay: has its start value and drives the property
    // Set to end the tween from wherever that is decided. The entry stays in the list until
    // frame_step erases it, so code that scans the list must test this flag.
    bool dead = false;
    double waited = 0;   // seconds of delay passed
    double elapsed = 0;  // seconds into the current cycle
    uint64_t order = 0;  // when it started driving (later decides)

    bool repeating() const { return cycles != 1; }
};

namespace {

// Game time is summed from float frame times; 60 frames of 1/60 s count as one second.
constexpr double kTimeSlack = 1e-5;

// Negative, infinite and NaN times all become 0 with a logged error, so step() can compare and
// divide without meeting them.
float sane_seconds(float s, const char* what) {
    if (std::isfinite(s) && s >= 0) return s;
    log::error("tween {} {} is not a time in seconds: 0 used", what, s);
    return 0;
}

// Common path of the making functions. Two floats serve both kinds of property; single-number ones
// leave the second at 0. `from` is given for Value tweens alone, since begin() reads the start of
// the others from the object. Without a system the returned handle is empty, and chained options
// on it do nothing.
Handle make(GameObject& o, Property p, const float* to, Ref<Component> comp = {},
            bool comp_is_text = false, std::function<void(float)> setter = {}, float duration = 0,
            const float* from = nullptr) {
    TweenSystem* sys = TweenSystem::of(o.world());
    if (!sys) return {};
    auto s = std::make_shared<TweenState>();
    s->target = o.ref();
    s->prop = p;
    s->comp = std::move(comp);
    s->comp_is_text = comp_is_text;
    s->setter = std::move(setter);
    s->to[0] = to[0];
    s->to[1] = to[1];
    if (from) {
        s->from[0] = from[0];
        s->from[1] = from[1];
    }
    s->duration = sane_seconds(duration, "duration");
    return sys->start(std::move(s));
}

RectTransform* rect_of(GameObject& o, const char* what) {
    auto* rt = o.get<RectTransform>();
    if (!rt) log::error("tween {}: \"{}\" has no RectTransform", what, o.path());
    return rt;
}

// Tells whether two tweens would fight over the same thing. Value tweens never match, as each has
// its own setter. Alpha also compares the component, so an Image and a Text on one object can fade
// side by side.
bool same_key(const TweenState& a, const TweenState& b) {
    if (a.prop != b.prop || a.prop == Property::Value) return false;
    if (a.target.get() != b.target.get()) return false;
    return a.prop != Property::Alpha || a.comp.get() == b.comp.get();
}

// Reads the property into v; false when what it drives is gone.
bool read_prop(const TweenState& s, float* v) {
    GameObject* o = s.target.get();
    if (!o) return false;
    switch (s.prop) {
        case Property::Position: {
            Vec2 p = o->position();
            v[0] = p.x, v[1] = p.y;
            return true;
        }
        case Property::LocalPosition: {
            Vec2 p = o->local_position();
            v[0] = p.x, v[1] = p.y;
            return true;
        }
        case Property::Scale: {
            Vec2 p = o->local_scale();
            v[0] = p.x, v[1] = p.y;
            return true;
        }
        case Property::RotationZ:
            v[0] = o->local_rotation();
            return true;
        case Property::AnchoredX:
        case Property::AnchoredY: {
            // The unchecked cast relies on anchored_x and anchored_y, which store the
            // RectTransform found by rect_of in comp. A new way of making such tweens has to do
            // the same.
            auto* rt = static_cast<RectTransform*>(s.comp.get());
            if (!rt) return false;
            v[0] =
                s.prop == Property::AnchoredX ? rt->anchored_position.x : rt->anchored_position.y;
            return true;
        }
        case Property::Alpha: {
            Component* c = s.comp.get();
            if (!c) return false;
            v[0] =
                s.comp_is_text ? static_cast<Text*>(c)->color.a : static_cast<Image*>(c)->color.a;
            return true;
        }
        case Property::Value:
            return true;  // starts from its given value
    }
    return false;
}

// Writes the property; false when what it drives is gone.
bool write_prop(const TweenState& s, const float* v) {
    GameObject* o = s.target.get();
    if (!o) return false;
    switch (s.prop) {
        case Property::Position:
            o->set_position({v[0], v[1]});
            return true;
        case Property::LocalPosition:
            o->set_local_position({v[0], v[1]});
            return true;
        case Property::Scale:
            o->set_local_scale({v[0], v[1]});
            return true;
        case Property::RotationZ:
            o->set_local_rotation(v[0]);
            return true;
        case Property::AnchoredX:
        case Property::AnchoredY: {
            auto* rt = static_cast<RectTransform*>(s.comp.get());
            if (!rt) return false;
            (s.prop == Property::AnchoredX ? rt->anchored_position.x : rt->anchored_position.y) =
                v[0];
            return true;
        }
        case Property::Alpha: {
            Component* c = s.comp.get();
            if (!c) return false;
            (s.comp_is_text ? static_cast<Text*>(c)->color.a : static_cast<Image*>(c)->color.a) =
                v[0];
            return true;
        }
        case Property::Value:
            if (s.setter) s.setter(v[0]);
            return true;
    }
    return false;
}

bool apply(const TweenState& s, float fraction) {
    float e = zl::ease(s.curve, fraction);
    float v[2];
    for (int i = 0; i < 2; ++i) v[i] = s.from[i] + (s.to[i] - s.from[i]) * e;
    return write_prop(s, v);
}

// Keeps an exception from a setter or completion call from leaving the frame step, which would
// skip the remaining tweens and the clean-up. The caller's `ok` keeps its value when f throws, so
// a throwing setter does not end its tween early.
template <class F>
void guarded(const char* what, const GameObject* o, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::error("tween {} on \"{}\" threw: {}", what, o ? o->path() : "?", e.what());
    } catch (...) {
        log::error("tween {} on \"{}\" threw", what, o ? o->path() : "?");
    }
}

}  // namespace

// --- Handle ---

Handle& Handle::delay(float sec) {
    // Ignored after the first update, because by then the wait is being counted or is already
    // over. An expired handle fails the lock and is returned unchanged, which keeps chains
    // working.
    if (auto s = s_.lock(); s && !s->stepped) s->delay = sane_seconds(sec, "delay");
    return *this;
}
Handle& Handle::ease(Ease e) {
    if (auto s = s_.lock()) s->curve = e;
    return *this;
}
Handle& Handle::repeat_forever() {
    if (auto s = s_.lock()) s->cycles = -1;
    return *this;
}
Handle& Handle::loops(int cycles) {
    // Counts below 1 are raised to 1, since a negative count means forever inside the state;
    // repeat_forever() is the way to ask for that.
    if (auto s = s_.lock()) s->cycles = cycles < 1 ? 1 : cycles;
    return *this;
}
Handle& Handle::on_complete(std::function<void()> f) {
    if (auto s = s_.lock()) s->on_complete = std::move(f);
    return *this;
}
Handle& Handle::unscaled(bool on) {
    if (auto s = s_.lock()) s->unscaled = on;
    return *this;
}
bool Handle::alive() const {
    auto s = s_.lock();
    return s && !s->dead;
}
void Handle::kill() {
    // Marks the tween only. The list is left alone, so this can be called from inside a setter or
    // completion while frame_step is walking it.
    if (auto s = s_.lock()) s->dead = true;
}

// --- making tweens ---

Handle move(GameObject& o, Vec2 to, float d) {
    float t[2] = {to.x, to.y};
    return make(o, Property::Position, t, {}, false, {}, d);
}
Handle move_local(GameObject& o, Vec2 to, float d) {
    float t[2] = {to.x, to.y};
    return make(o, Property::LocalPosition, t, {}, false, {}, d);
}
Handle anchored_x(GameObject& o, float to, float d) {
    auto* rt = rect_of(o, "anchored_x");
    if (!rt) return {};
    float t[2] = {to, 0};
    return make(o, Property::AnchoredX, t, rt->ref(), false, {}, d);
}
Handle anchored_y(GameObject& o, float to, float d) {
    auto* rt = rect_of(o, "anchored_y");
    if (!rt) return {};
    float t[2] = {to, 0};
    return make(o, Property::AnchoredY, t, rt->ref(), false, {}, d);
}
Handle scale(GameObject& o, Vec2 to, float d) {
    float t[2] = {to.x, to.y};
    return make(o, Property::Scale, t, {}, false, {}, d);
}
Handle rotate_z(GameObject& o, float to_deg, float d) {
    float t[2] = {to_deg, 0};
    return make(o, Property::RotationZ, t, {}, false, {}, d);
}
Handle alpha(GameObject& o, float to, float d) {
    // An Image wins when the object has both; call the overload that takes the Text to fade that
    // one.
    if (auto* img = o.get<Image>()) return alpha(*img, to, d);
    if (auto* txt = o.get<Text>()) return alpha(*txt, to, d);
    log::error("tween alpha: \"{}\" has neither an Image nor a Text", o.path());
    return {};
}
Handle alpha(Image& image, float to, float d) {
    float t[2] = {to, 0};
    return make(image.object(), Property::Alpha, t, image.ref(), false, {}, d);
}
Handle alpha(Text& text, float to, float d) {
    float t[2] = {to, 0};
    return make(text.object(), Property::Alpha, t, text.ref(), true, {}, d);
}
Handle value(GameObject& owner, float from, float to, float d, std::function<void(float)> set) {
    float t[2] = {to, 0}, f[2] = {from, 0};
    return make(owner, Property::Value, t, {}, false, std::move(set), d, f);
}

// Looks the system up directly rather than through TweenSystem::of, so a world without one has
// nothing to kill and logs no error.
void kill_tweens(GameObject& o) {
    if (auto* sys = o.world().system<TweenSystem>())
        sys->kill_where([&](const TweenState& s) { return s.target.get() == &o; });
}
void kill_tweens(GameObject& o, Property p) {
    if (auto* sys = o.world().system<TweenSystem>())
        sys->kill_where([&](const TweenState& s) { return s.prop == p && s.target.get() == &o; });
}
bool is_tweening(const GameObject& o) {
    auto* sys = o.world().system<TweenSystem>();
    return sys && sys->any_where([&](const TweenState& s) { return s.target.get() == &o; });
}
bool is_tweening(const GameObject& o, Property p) {
    auto* sys = o.world().system<TweenSystem>();
    return sys &&
           sys->any_where([&](const TweenState& s) { return s.prop == p && s.target.get() == &o; });
}

// Drops ended handles first, so a long-lived group does not grow with each tween it starts. The
// returned reference points into the vector and holds until the next add() or kill_all(); it is
// meant for chaining options.
Handle& Group::add(Handle h) {
    std::erase_if(handles_, [](const Handle& x) { return !x.alive(); });
    handles_.push_back(std::move(h));
    return handles_.back();
}
void Group::kill_all() {
    for (auto& h : handles_) h.kill();
    handles_.clear();
}
bool Group::any_alive() const {
    for (auto& h : handles_)
        if (h.alive()) return true;
    return false;
}

}  // namespace tween

// --- the system ---

using namespace tween;

TweenSystem* TweenSystem::of(World& w) {
    if (auto* s = w.system<TweenSystem>()) return s;
    // One flag for the whole process, not per world: after the first error, later calls stay quiet
    // and just return nullptr.
    static bool told = false;
    if (!told) {
        told = true;
        log::error("tween: the world has no TweenSystem (install_tween_system); nothing moves");
    }
    return nullptr;
}

tween::Handle TweenSystem::start(std::shared_ptr<TweenState> s) {
    tween::Handle h{s};
    tweens_.push_back(std::move(s));
    return h;
}

size_t TweenSystem::count() const {
    size_t n = 0;
    for (auto& s : tweens_)
        if (!s->dead) ++n;
    return n;
}

void TweenSystem::kill_where(const std::function<bool(const TweenState&)>& pred) {
    for (auto& s : tweens_)
        if (!s->dead && pred(*s)) s->dead = true;
}

bool TweenSystem::any_where(const std::function<bool(const TweenState&)>& pred) const {
    for (auto& s : tweens_)
        if (!s->dead && pred(*s)) return true;
    return false;
}

void TweenSystem::frame_step(World& w) {
    // Tweens made by completion calls are appended and get their first (zero-length) update in
    // this same pass.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        // The copied pointer keeps the state alive and in place while step() runs, even if a
        // callback starts a tween and the vector reallocates. For the same reason the loop uses an
        // index and reads the size anew.
        auto s = tweens_[i];
        if (!s->dead) step(*s, w);
    }
    std::erase_if(tweens_, [](const std::shared_ptr<TweenState>& s) { return s->dead; });
}

// Runs once per tween, when the delay is over. Reading the value here rather than in make() lets a
// delayed tween pick up where an earlier one left the property.
void TweenSystem::begin(TweenState& s) {
    s.started = true;
    s.order = ++started_;
    if (s.prop != tween::Property::Value) {
        float v[2] = {0, 0};
        if (!read_prop(s, v)) {
            s.dead = true;
            return;
        }
        s.from[0] = v[0];
        s.from[1] = v[1];
    }
    // Only tweens that have started are killed; one still waiting keeps its turn and will in time
    // kill this one. With two tweens starting in the same pass, the second in the list finds the
    // first started and ends it.
    for (auto& o : tweens_)
        if (o.get() != &s && !o->dead && o->started && tween::same_key(*o, s)) o->dead = true;
}

void TweenSystem::step(TweenState& s, World& w) {
    // Holds the object for the rest of the step, so a setter or completion that destroys it cannot
    // leave `o` dangling in the code and error messages below.
    std::shared_ptr<GameObject> keep = s.target.weak().lock();
    GameObject* o = keep.get();
    if (!o || o->destroying()) {
        s.dead = true;
        return;
    }
    if (s.repeating() && !o->active_in_hierarchy()) {
        s.dead = true;
        return;
    }
    double dt = 0;
    // dt stays 0 in the first update, so time that passed before the tween was made is not charged
    // to it.
    if (s.stepped) dt = s.unscaled ? w.time().unscaled_delta : w.time().frame_delta;
    s.stepped = true;

    if (!s.started) {
        s.waited += dt;
        if (s.waited + kTimeSlack < s.delay) return;
        // With a delay of 0.2 s and frames of 0.15 s, waited goes 0, 0.15, 0.30; the tween begins
        // in the third update with 0.1 s already elapsed.
        double over = std::max(0.0, s.waited - s.delay);
        begin(s);
        if (s.dead) return;
        s.elapsed = over;
    } else {
        s.elapsed += dt;
    }

    bool ok = true;
    if (s.elapsed + kTimeSlack < s.duration) {
        guarded("update", o, [&] { ok = apply(s, float(s.elapsed / s.duration)); });
        if (!ok) s.dead = true;
        return;
    }

    // One or more cycles ended in this update.
    if (s.repeating()) {
        int done = 1;
        if (s.duration > 0) {
            // A long frame can finish several cycles. With a 1 s duration, 2.5 s elapsed and 3
            // cycles asked for, two are done, one is left, and the tween goes on at fraction 0.5.
            double cycles = std::floor((s.elapsed + kTimeSlack) / s.duration);
            done = cycles < 1 ? 1 : int(std::min(cycles, 1e6));
            // The slack can count a cycle slightly before its real end, which would leave a tiny
            // negative remainder; it is held at 0.
            s.elapsed = std::max(0.0, s.elapsed - cycles * s.duration);
        } else {
            s.elapsed = 0;
        }
        bool more = s.cycles < 0 || s.cycles - done > 0;
        // The count goes down to 1, at which point repeating() turns false and the last cycle ends
        // through the one-shot path below. A negative count is left as it is.
        if (s.cycles > 0) s.cycles = std::max(0, s.cycles - done);
        if (more) {
            // Restarted from the first start value, already this far into the new cycle.
            float f = s.duration > 0 ? float(s.elapsed / s.duration) : 1.0f;
            guarded("update", o, [&] { ok = apply(s, f); });
            if (!ok) s.dead = true;
            return;
        }
    }
    guarded("update", o, [&] { ok = apply(s, 1.0f); });
    // Marked dead before the completion call, so is_tweening no longer counts this tween there and
    // a follow-up on the same object starts cleanly. The function is moved out first and runs from
    // a local.
    s.dead = true;
    if (ok && s.on_complete) {
        auto f = std::move(s.on_complete);
        guarded("completion", o, f);
    }
}

void install_tween_system(World& w) {
    if (w.system<TweenSystem>()) return;
    w.add_system(std::make_unique<TweenSystem>());
}

}  // namespace zl
