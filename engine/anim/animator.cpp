/*
 * Runs a state machine over a shared read-only controller. Each advance moves the clip clock,
 * fires the events it passed, shows the frame, updates the state's behaviours and then follows at
 * most one transition. ensure_loaded fetches the controller on demand, reset_to builds this
 * animator's own parameter values and behaviour instances, and enter makes a state current.
 * Handlers and behaviours called on the way may switch state themselves, so the loops work on
 * copies, hold the controller by shared_ptr and stop once generation_ differs from the value they
 * noted.
 */
#include "engine/anim/animator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/content.hpp"
#include "engine/ui/widgets.hpp"

namespace zl {

namespace {
// Clip times are sums of float frame times; a time this close to a mark has reached it.
constexpr double kTimeSlack = 1e-6;
// A frame far longer than a short looping clip fires each event at most this many times.
constexpr int kMaxEventsPerStep = 64;
const std::string kNone;
}  // namespace

void Animator::describe(Describe<Animator>& d) {
    d.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("unscaled", &Animator::unscaled)
        .field("keep_state_on_disable", &Animator::keep_state_on_disable)
        .handler("set_trigger", &Animator::set_trigger)
        .handler("reset_trigger", &Animator::reset_trigger)
        .handler("set_bool_on", &Animator::set_bool_on)
        .handler("set_bool_off", &Animator::set_bool_off)
        .handler("play", &Animator::play_state);
}

void Animator::awake() {
    if (!controller.empty()) ensure_loaded();
}

void Animator::on_enable() {
    if (auto* sys = world().system<AnimationSystem>())
        sys->track(*this);
    else if (reported_.insert("no system").second)
        log::error("Animator on \"{}\": the world has no animation system; it will not play",
                   object().path());
    // The first enable skips this, so a default state entered while loading is not entered a
    // second time.
    if (was_disabled_ && !keep_state_on_disable && ctl_) reset_to(ctl_);
    was_disabled_ = false;
}

bool Animator::ensure_loaded() {
    if (load_tried_ && controller != loaded_name_) load_tried_ = false;  // field changed
    // A failed load is remembered as well, so a missing controller is not looked up again each
    // frame; a changed name or set_controller clears the flag.
    if (load_tried_) return ctl_ != nullptr;
    if (controller.empty()) return false;
    load_tried_ = true;
    loaded_name_ = controller;
    auto* sys = world().system<AnimationSystem>();
    if (!sys) {
        ctl_.reset();
        state_ = -1;
        return false;
    }
    auto& lib = sys->controllers();
    if (lib.root().empty() && world().has_content()) lib.set_root(world().content().root());
    // A missing controller is logged once by the library; this animator then does nothing.
    reset_to(lib.get(controller));
    return ctl_ != nullptr;
}

bool Animator::set_controller(const std::string& name) {
    controller = name;
    load_tried_ = false;
    ctl_.reset();
    state_ = -1;
    return ensure_loaded();
}

void Animator::reset_to(std::shared_ptr<const AnimationController> c) {
    ctl_ = std::move(c);
    state_ = -1;
    entered_ = 0;
    time_ = 0;
    // Bumped even when c is null, so a loop that called into here stops although no state is
    // entered.
    ++generation_;
    values_.clear();
    behaviours_.clear();
    if (!ctl_) return;
    // values_ runs parallel to ctl_->params, so one index fits both. Triggers start unset whatever
    // default_value says.
    for (auto& p : ctl_->params)
        values_.push_back(p.kind == AnimParamKind::Bool && p.default_value);
    behaviours_.resize(ctl_->states.size());
    for (size_t s = 0; s < ctl_->states.size(); ++s) {
        for (auto& entry : ctl_->states[s].behaviours) {
            auto b = StateBehaviours::global().create(entry.type);
            if (!b) {
                // Once per controller and name, not once per animator playing it.
                static std::set<std::string> told;
                if (told.insert(ctl_->name + "\x1f" + entry.type).second)
                    log::error(
                        "animation controller \"{}\", state \"{}\": no state behaviour "
                        "\"{}\" is registered; skipped",
                        ctl_->name, ctl_->states[s].name, entry.type);
                continue;
            }
            b->state_ = ctl_->states[s].name;
            b->configure(entry.params);
            // Shared ownership lets the lists copied by enter and advance keep a behaviour alive
            // when its callback resets the animator.
            behaviours_[s].push_back(std::shared_ptr<StateBehaviour>(std::move(b)));
        }
    }
    enter(ctl_->default_state);
}

void Animator::enter(int s) {
    const uint64_t gen = ++generation_;
    const int old = state_;
    // The new state is current while the old one's exit runs, as when a transition completes.
    state_ = s;
    time_ = 0;
    apply_sprite();
    auto keep = ctl_;
    if (old >= 0) {
        // Only behaviours that heard enter hear exit (an earlier one may have switched state).
        std::vector<std::shared_ptr<StateBehaviour>> list(
            behaviours_[old].begin(),
            behaviours_[old].begin() + std::min(entered_, behaviours_[old].size()));
        // Cleared before the callbacks: state_ already names the new state, none of whose
        // behaviours has heard enter, so a nested enter must find nobody to notify.
        entered_ = 0;
        for (auto& b : list) {
            b->on_state_exit(*this);
            if (generation_ != gen) return;
        }
    }
    entered_ = 0;
    auto list = behaviours_[s];
    for (auto& b : list) {
        // Counted before the call, so a behaviour that switches state in its own enter still hears
        // exit. With A, B and C, if B calls play, entered_ is 2: A and B hear exit, C does not.
        ++entered_;
        b->on_state_enter(*this);
        if (generation_ != gen) return;
    }
    // An empty span with its start included fires the events at time 0, which the half-open spans
    // of advance would miss.
    fire_events(0, 0, true);
}

bool Animator::play(const std::string& state) {
    if (!ensure_loaded()) return false;
    int s = ctl_->state_index(state);
    if (s < 0) {
        log::content_warning("animation state", ctl_->name + "." + state);
        return false;
    }
    enter(s);
    return true;
}

void Animator::advance(float dt) {
    if (!ensure_loaded() || state_ < 0) return;
    auto keep = ctl_;
    const uint64_t gen = generation_;
    const AnimState& st = ctl_->states[state_];
    // A negative or non-finite speed stops the clock, yet updates and transitions still run. With
    // dt 0.02, speed 2 and a state speed of 0.5 the clip moves 0.02 seconds.
    const double mult = std::isfinite(speed) ? std::max(0.0f, speed) : 0.0f;
    const double d = double(dt) * mult * st.speed;
    const double from = time_;
    time_ += d;
    if (d > 0) fire_events(from, time_, false);
    // A handler that switched state ends the step here; enter has already shown the new state's
    // sprite.
    if (generation_ != gen) return;
    apply_sprite();
    auto list = behaviours_[state_];
    for (auto& b : list) {
        b->on_state_update(*this);
        if (generation_ != gen) return;
    }
    try_transitions();
}

bool Animator::try_transitions() {
    const float nt = normalized_time();
    for (auto& t : ctl_->transitions) {
        if (t.from == AnimTransition::kAny) {
            // From any state, but not back into the state it already is in.
            if (t.to == state_) continue;
        } else if (t.from != state_) {
            continue;
        }
        // A negative exit_time means no wait. Normalized time grows across loops, so 0.5 on a 2
        // second clip passes from 1 second on and in later loops too.
        if (t.exit_time >= 0 && nt + kTimeSlack < t.exit_time) continue;
        bool ok = true;
        for (auto& c : t.conditions) {
            bool set = values_[c.param] != 0;
            bool want = ctl_->params[c.param].kind == AnimParamKind::Trigger ? true : c.value;
            if (set != want) {
                ok = false;
                break;
            }
        }
        if (!ok) continue;
        // Only the taken transition's triggers are used up, and before enter, so one set by a
        // callback there survives. Triggers that led to no transition stay set.
        for (auto& c : t.conditions)
            if (ctl_->params[c.param].kind == AnimParamKind::Trigger) values_[c.param] = 0;
        enter(t.to);
        return true;
    }
    return false;
}

void Animator::fire_events(double from, double to, bool include_from) {
    const AnimState& st = ctl_->states[state_];
    if (st.events.empty()) return;
    const double len = st.clip.length;
    const bool loop = st.clip.loop && len > 0;
    // (from, to], or [from, to] on entry, each end moved by the slack.
    auto in_range = [&](double o) {
        // Shifting both ends alike fires a mark once. For an event at 0.5, a step ending at
        // 0.4999996 already fires it, and the next step, starting there, rejects it because 0.5 is
        // not above 0.5000006.
        return (include_from ? o + kTimeSlack >= from : o > from + kTimeSlack) &&
               o <= to + kTimeSlack;
    };
    struct Due {
        double at;
        size_t index;
    };
    std::vector<Due> due;
    for (size_t i = 0; i < st.events.size(); ++i) {
        const double te = st.events[i].time;
        if (!loop) {
            if (in_range(te)) due.push_back({te, i});
            continue;
        }
        // Starts at the last pass that puts the event at or before from, or at the first pass.
        // With len 1, te 0.25, from 2.5 and to 3.5, k is 2: 2.25 is rejected, 3.25 fires and 4.25
        // ends the loop.
        double k = std::max(0.0, std::floor((from - te) / len));
        for (int n = 0; n < kMaxEventsPerStep; ++n, ++k) {
            double o = te + k * len;
            if (o > to + kTimeSlack) break;
            if (in_range(o)) due.push_back({o, i});
        }
    }
    // Occurrences were gathered event by event, so they must be merged into time order; equal
    // times keep the controller's order.
    std::stable_sort(due.begin(), due.end(),
                     [](const Due& a, const Due& b) { return a.at < b.at; });
    const uint64_t gen = generation_;
    // A handler may replace ctl_ while e and its strings are still in use.
    auto keep = ctl_;
    const std::string state_name = st.name;
    for (auto& d : due) {
        const AnimEvent& e = keep->states[state_].events[d.index];
        // Every component of the object with a handler of that name hears it.
        auto comps = object().components();
        bool heard = false;
        for (auto& c : comps) {
            if (!c->type() || !c->type()->handler(e.handler)) continue;
            heard = true;
            Registry::call(*c, e.handler, e.arg);
        }
        if (!heard && reported_.insert("event " + e.handler).second)
            log::error(
                "animation event \"{}\" (controller \"{}\", state \"{}\"): no component on "
                "\"{}\" has that handler",
                e.handler, keep->name, state_name, object().path());
        if (generation_ != gen) return;
    }
}

namespace {
// Sets one clip's frame on its target: the animator's object or a child of it.
void apply_clip(GameObject& self, const AnimClip& c, double t) {
    int f = c.frame_at(t);
    if (f < 0) return;
    GameObject* o = c.target.empty() ? &self : self.find_child(c.target);
    if (!o) return;
    std::string s = c.sprites[f];
    // Only the first {label}, 7 characters long, is replaced: "walk_{label}" becomes "walk_B" for
    // a resolver label of B, or "walk_A" without a resolver.
    if (size_t at = s.find("{label}"); at != std::string::npos) {
        auto* res = o->get<SpriteResolver>();
        s.replace(at, 7, res ? res->label : std::string("A"));
    }
    if (s.empty()) return;
    if (auto* r = o->get<SpriteRenderer>()) {
        if (r->sprite != s) r->sprite = s;
    } else if (auto* im = o->get<Image>()) {
        if (im->sprite != s) im->sprite = s;
    }
}
}  // namespace

void Animator::apply_sprite() {
    if (!ctl_ || state_ < 0) return;
    const AnimState& st = ctl_->states[state_];
    apply_clip(object(), st.clip, time_);
    // Tracks come after the main clip, so a sprite they set on the same target replaces the
    // clip's.
    for (auto& track : st.tracks) apply_clip(object(), track, time_);
}

const std::string& Animator::current_sprite() const {
    if (!ctl_ || state_ < 0) return kNone;
    const AnimClip& c = ctl_->states[state_].clip;
    int f = c.frame_at(time_);
    return f < 0 ? kNone : c.sprites[f];
}

int Animator::param(const std::string& name, AnimParamKind kind) const {
    if (!ctl_) return -1;
    int p = ctl_->param_index(name);
    if (p < 0 || ctl_->params[p].kind != kind) {
        log::content_warning(kind == AnimParamKind::Bool ? "animator bool" : "animator trigger",
                             ctl_->name + "." + name);
        return -1;
    }
    return p;
}

void Animator::set_bool(const std::string& name, bool value) {
    if (!ensure_loaded()) return;
    if (int p = param(name, AnimParamKind::Bool); p >= 0) values_[p] = value;
}

bool Animator::get_bool(const std::string& name) const {
    // Unlike the setters this cannot load: before the controller is there, it reads false without
    // a warning.
    int p = param(name, AnimParamKind::Bool);
    return p >= 0 && values_[p] != 0;
}

void Animator::set_trigger(const std::string& name) {
    if (!ensure_loaded()) return;
    if (int p = param(name, AnimParamKind::Trigger); p >= 0) values_[p] = 1;
}

void Animator::reset_trigger(const std::string& name) {
    if (!ensure_loaded()) return;
    if (int p = param(name, AnimParamKind::Trigger); p >= 0) values_[p] = 0;
}

bool Animator::is_trigger_set(const std::string& name) const {
    int p = param(name, AnimParamKind::Trigger);
    return p >= 0 && values_[p] != 0;
}

const std::string& Animator::current_state() const {
    if (!ctl_ || state_ < 0) return kNone;
    return ctl_->states[state_].name;
}

bool Animator::is_in_state(std::string_view state) const {
    return ctl_ && state_ >= 0 && ctl_->states[state_].name == state;
}

float Animator::normalized_time() const {
    if (!ctl_ || state_ < 0) return 0;
    double len = ctl_->states[state_].clip.length;
    // Reading 1 lets transitions with an exit_time up to 1 leave a clip of no length at once.
    return len > 0 ? float(time_ / len) : 1.0f;
}

}  // namespace zl
