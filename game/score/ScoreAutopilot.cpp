/*
 * Rides a score level by itself, pressing the on-screen buttons a player would use, and reports
 * how the run ended. play() calls before_frame() ahead of each world frame; its step() first looks
 * for an ending, then look() measures the bike and the ground, perceived() picks the view to react
 * to, decide() turns it into gas and tilt, and act() works the buttons. step() must have bound the
 * game manager before look() can see anything. Chance comes from the seed, through one generator
 * for start and hesitation and another for reaction time.
 */
#include "game/score/ScoreAutopilot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/core/game_object.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/terrain.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/widgets.hpp"
#include "game/score/Losgame.hpp"
#include "game/score/gamemanager2.hpp"
#include "game/score/physicPlayer.hpp"

namespace zulan {

namespace {

constexpr float kRadToDeg = 57.2957795f;

// Brings an angle into -180 up to, but not including, 180: 190 becomes -170. fmod keeps the sign
// of its input, so negative remainders are lifted by a full turn.
float wrap_deg(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

// Ground height under x from every terrain of the scene (the highest where they overlap).
bool ground_at(const std::vector<zl::Terrain*>& ts, float x, float& y) {
    bool any = false;
    for (zl::Terrain* t : ts) {
        float h = 0;
        if (t->height_at(x, h) && (!any || h > y)) {
            y = h;
            any = true;
        }
    }
    return any;
}

// Positive when the ground climbs from x0 to a larger x1. If either end has no ground the answer
// is 0, the same as level ground.
float slope_deg(const std::vector<zl::Terrain*>& ts, float x0, float x1) {
    float y0 = 0, y1 = 0;
    if (!ground_at(ts, x0, y0) || !ground_at(ts, x1, y1)) return 0;
    return zl::atan2_stable(y1 - y0, x1 - x0) * kRadToDeg;
}

}  // namespace

ScoreAutopilot::ScoreAutopilot(uint64_t seed) : ScoreAutopilot(seed, Settings{}) {}

// The two generators get different states from one seed, so drawing reaction times does not shift
// the sequence next_random() gives.
ScoreAutopilot::ScoreAutopilot(uint64_t seed, Settings s)
    : settings_(s),
      rng_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull),
      late_rng_(seed * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull) {
    // 0 to 30 frames, at most half a second at 60 frames a second.
    start_delay_frames_ = int(next_random() % 31);
}

// Writes only the delay, and only on success: "human:250" gives 0.25 s, while "human:",
// "human:25x" and "human:2001" return false and leave `s` as it was.
bool ScoreAutopilot::parse_policy(const std::string& name, Settings& s) {
    if (name == "autopilot" || name == "careful") {
        s.delay_sec = 0;
        return true;
    }
    if (name.rfind("human:", 0) != 0) return false;
    int ms = 0;
    const char* b = name.data() + 6;
    const char* e = name.data() + name.size();
    auto [end, ec] = std::from_chars(b, e, ms);
    if (b == e || ec != std::errc() || end != e || ms < 0 || ms > 2000) return false;
    s.delay_sec = float(ms) / 1000.0f;
    return true;
}

// With a delay, answers with a view from the past, the way a person reacts late. The result refers
// into view_ or seen_, so use it before the next look() or perceived().
const ScoreAutopilot::View& ScoreAutopilot::perceived(double now) {
    if (settings_.delay_sec <= 0) return view_;
    auto unit = [&] {
        // splitmix64 on the model's own state
        uint64_t z = (late_rng_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        // The top 24 bits, which a float holds exactly, give a value from 0 to just under 1.
        return float((z ^ (z >> 31)) >> 40) / float(1ull << 24);
    };
    if (now >= redraw_at_) {
        // A delay of 0.2 s varies between 0.15 and 0.3 s, with a new draw every 0.4 to 0.8 s.
        lateness_ = 0.75f + 0.75f * unit();
        redraw_at_ = now + 0.4 + 0.4 * unit();
    }
    seen_.emplace_back(now, view_);
    const double then = now - double(settings_.delay_sec * lateness_);
    // Finds the newest view that is at least as old as `then`. Early in a run none is, and the
    // oldest one stands in.
    size_t keep = 0;
    while (keep + 1 < seen_.size() && seen_[keep + 1].first <= then) ++keep;
    // The next draw may make the delay longer, so views are kept for the longest one plus 0.1 s:
    // 0.4 s for a delay of 0.2 s.
    const double oldest = now - double(settings_.delay_sec) * 1.5 - 0.1;
    size_t drop = 0;
    while (drop < keep && seen_[drop].first < oldest) ++drop;
    seen_.erase(seen_.begin(), seen_.begin() + long(drop));
    return seen_[keep - drop].second;
}

uint64_t ScoreAutopilot::next_random() {
    // splitmix64
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

const char* ScoreAutopilot::result_name(Result r) {
    switch (r) {
        case Running:
            return "running";
        case Finish:
            return "finish";
        case Crash:
            return "crash";
        case OutOfFuel:
            return "out_of_fuel";
        case Timeout:
            return "timeout";
    }
    return "?";
}

std::string ScoreAutopilot::Run::line() const {
    return fmt::format("result: {}  time: {:.2f}  xp: {}", result_name(result), time_sec, xp);
}

void ScoreAutopilot::look(zl::World& w) {
    // Cleared first, so an early return leaves `found` false and decide() then asks for no gas and
    // no tilt.
    view_ = View{};
    zl::GameObject* bike = w.find_with_tag("Player", false);
    if (!bike || !gm_) return;
    auto* rb = bike->get<zl::Rigidbody>();
    if (!rb) return;
    view_.found = true;
    view_.x = bike->position().x;
    view_.y = bike->position().y;
    view_.angle = wrap_deg(bike->rotation());
    view_.spin = rb->angular_velocity();
    view_.vx = rb->velocity().x;
    view_.vy = rb->velocity().y;
    std::vector<zl::Terrain*> ts = w.find_all<zl::Terrain>();
    float g = 0;
    // On the ground when the wheels (a little under the frame's origin) are near the surface.
    view_.grounded = ground_at(ts, view_.x, g) && view_.y - g < 0.9f;
    view_.slope_here = slope_deg(ts, view_.x - 0.7f, view_.x + 0.7f);
    view_.slope_ahead = slope_deg(ts, view_.x, view_.x + settings_.look_ahead);
    // Where a flight lands: step the fall until the path meets the ground (at most 3 s).
    float t = 0, px = view_.x, py = view_.y, vy = view_.vy;
    // Steps of 0.05 s, speed before height. A flight that meets no ground in time is judged by the
    // slope under its last point.
    for (; t < 3; t += 0.05f) {
        px += view_.vx * 0.05f;
        vy -= 9.81f * 0.05f;
        py += vy * 0.05f;
        float gy = 0;
        if (ground_at(ts, px, gy) && py <= gy + 0.3f) break;
    }
    view_.slope_landing = slope_deg(ts, px - 0.8f, px + 0.8f);
}

ScoreAutopilot::Decision ScoreAutopilot::decide(const View& v, const Settings& s) {
    Decision d;
    if (!v.found) return d;
    // On the ground the target is the mean of the two slopes: 10 here and 20 ahead give 15. In the
    // air it is the slope of the landing spot.
    float target = v.grounded ? std::max(v.slope_here, v.slope_ahead) * 0.5f +
                                    std::min(v.slope_here, v.slope_ahead) * 0.5f
                              : v.slope_landing;
    // Adds the turn expected over the lead time: 10 degrees too high, spinning at -60 a second
    // with a lead of 0.2 s, counts as -2. This eases the lean before the bike swings past the
    // target.
    float err = wrap_deg(v.angle - target) + v.spin * s.spin_lead_sec;
    if (err > s.tilt_dead_deg)
        d.tilt = 1;  // nose too high: lean forward
    else if (err < -s.tilt_dead_deg)
        d.tilt = -1;
    float speed = std::sqrt(v.vx * v.vx + v.vy * v.vy);
    // Gas goes by the present angle, without the spin. In the air it stays off until the nose is
    // at least 8 degrees below the target.
    float nose_high = wrap_deg(v.angle - target);
    d.gas = speed < s.max_speed && nose_high < s.nose_up_gas_off;
    // In the air the spinning wheels pitch the frame nose up: gas only to lift a low nose.
    if (!v.grounded && nose_high > -8) d.gas = false;
    return d;
}

// `held` changes only after the button was really used, so a press on a missing or inactive button
// is tried again at the next act().
void ScoreAutopilot::set_button(zl::World& w, const char* name, bool& held, bool want) {
    if (held == want) return;
    zl::GameObject* o = w.find(name);
    auto* b = o ? o->get<zl::Button>() : nullptr;
    if (!b || !o->active_in_hierarchy()) return;
    zl::use_button(*b, want ? zl::ButtonUse::Press : zl::ButtonUse::Release);
    held = want;
}

// ZULAN_SCORE_AUTOPILOT_TRACE_X=<x> prints what the autopilot sees and does within 15 units of x
// (tuning a level); ZULAN_SCORE_AUTOPILOT_TRACE prints where a crash happened.
void ScoreAutopilot::trace(gamemanager2& gm, const Decision& d) const {
    const char* at = std::getenv("ZULAN_SCORE_AUTOPILOT_TRACE_X");
    if (!at || std::fabs(view_.x - float(std::atof(at))) >= 15) return;
    physicPlayer* p = gm.player.get();
    std::fprintf(stderr,
                 "x %.1f y %.1f angle %.0f spin %.0f slope %.0f ahead %.0f landing %.0f ground %d "
                 "vx %.1f gas %d tilt %d (bike V %.0f h %.0f)\n",
                 view_.x, view_.y, view_.angle, view_.spin, view_.slope_here, view_.slope_ahead,
                 view_.slope_landing, view_.grounded, view_.vx, d.gas, d.tilt, p ? p->V : 0.0f,
                 p ? p->h : 0.0f);
}

void ScoreAutopilot::act(zl::World& w, const Decision& d) {
    set_button(w, "btn_tak1", gas_, d.gas);
    // One release serves both tilt buttons: let go before pressing the other one.
    if (d.tilt != 1) set_button(w, "btn_rotationfront", front_, false);
    if (d.tilt != -1) set_button(w, "btn_rotationback", back_, false);
    if (d.tilt == 1) set_button(w, "btn_rotationfront", front_, true);
    if (d.tilt == -1) set_button(w, "btn_rotationback", back_, true);
}

void ScoreAutopilot::step(zl::World& w) {
    if (result_ != Running) return;
    if (!bound_) {
        if (auto* gm = w.find_first<gamemanager2>()) {
            gm_ = gm->ref<gamemanager2>();
            bound_ = true;
            // Time and XP count from the frame the manager is found, not from the start of play().
            time_start_ = w.time().time;
            xp_start_ = xp_now_ = w.store().get_int("XP");
        } else {
            return;
        }
    }
    gamemanager2* gm = gm_.get();
    if (!gm) {
        // The scene went away under us: the level reloaded after the countdown.
        result_ = out_of_fuel_since_ >= 0 ? OutOfFuel : Crash;
        return;
    }
    time_sec_ = w.time().time - time_start_;
    xp_now_ = w.store().get_int("XP");
    // Tested before the fall, so a run whose win effect is up during the pause counts as finished
    // even if the rider also touched the ground.
    if (auto* win = gm->effect_win.get(); win && win->active_self() && gm->ispused) {
        result_ = Finish;
        return;
    }
    if (auto* fall = w.find_first<Losgame>(); fall && fall->isLosed) {
        result_ = Crash;
        if (std::getenv("ZULAN_SCORE_AUTOPILOT_TRACE"))
            std::fprintf(
                stderr, "crash at x %.1f y %.1f angle %.0f spin %.0f v %.1f,%.1f grounded %d\n",
                view_.x, view_.y, view_.angle, view_.spin, view_.vx, view_.vy, view_.grounded);
        return;
    }
    if (gm->empty_fule) {
        // Remembers when the tank was first seen empty. Without the coins to continue, the run
        // ends half a second later; if the scene goes first, this mark tells an empty tank from a
        // crash.
        if (out_of_fuel_since_ < 0) out_of_fuel_since_ = w.time().time;
        // The continue, when the saved coins pay for it.
        if (w.store().get_int("coin") >= gamemanager2::kContinueCost) {
            if (zl::GameObject* o = w.find("Btn_ads"))
                if (auto* b = o->get<zl::Button>()) zl::use_button(*b, zl::ButtonUse::Click);
            out_of_fuel_since_ = -1;
        } else if (w.time().time - out_of_fuel_since_ > 0.5) {
            result_ = OutOfFuel;
            return;
        }
    }
    ++frames_;
    if (frames_ < start_delay_frames_) return;
    look(w);
    // While a change is put off, the buttons stay as they are, but look() above still refreshes
    // view_.
    if (hold_frames_ > 0) {
        --hold_frames_;
        return;
    }
    Decision d = decide(perceived(w.time().time), settings_);
    trace(*gm, d);
    bool change = d.gas != gas_ || (d.tilt == 1) != front_ || (d.tilt == -1) != back_;
    // Chance is drawn only when a button would change. Putting it off costs this frame and 1 or 2
    // more, then the decision is made afresh and may be put off again.
    if (change && random01() < settings_.max_jitter) {
        hold_frames_ = 1 + int(next_random() % 2);
        return;
    }
    act(w, d);
}

ScoreAutopilot::Run ScoreAutopilot::play(zl::World& w, uint64_t seed, double max_game_sec,
                                         const std::function<void(zl::World&)>& after_frame) {
    return play(w, seed, max_game_sec, after_frame, Settings{});
}

ScoreAutopilot::Run ScoreAutopilot::play(zl::World& w, uint64_t seed, double max_game_sec,
                                         const std::function<void(zl::World&)>& after_frame,
                                         const Settings& s) {
    ScoreAutopilot ap(seed, s);
    Run run;
    const double start = w.time().time;
    // The buttons are worked before the frame they should affect, and no frame runs after the
    // result is known.
    while (ap.before_frame(w, start, max_game_sec, run)) {
        w.frame(1.0f / 60.0f);
        w.input().begin_frame();
        ++run.frames;
        if (after_frame) after_frame(w);
    }
    return run;
}

bool ScoreAutopilot::before_frame(zl::World& w, double start, double max_game_sec, Run& run) {
    step(w);
    // Twice the frames the limit needs at 60 a second, 7200 for 60 s, so the run also ends when
    // the game clock slows or stands still.
    const int max_frames = int(max_game_sec * 60 * 2);
    // Only a run still going can time out, so a finish or crash on the last frame keeps its
    // result.
    if (result_ == Running &&
        (w.quit_requested() || run.frames >= max_frames || w.time().time - start >= max_game_sec))
        result_ = Timeout;
    run.result = result_;
    run.time_sec = time_sec();
    run.xp = xp_earned();
    return result_ == Running;
}

}  // namespace zulan
