/*
 * Drives a level under the autopilot until a result or a cap ends it. play() alternates
 * before_frame, which steps the pilot and tests for an end, with a world frame; the totals are
 * filled in only on the ending pass.
 */
#include "game/autopilot/AutopilotRun.hpp"

#include <fmt/format.h>

namespace zulan {

std::string AutopilotRun::line() const {
    const char* name = timed_out ? "timeout" : Autopilot::result_name(result);
    std::string out = fmt::format("result: {}  time: {:.2f}  coins: {}", name, time_sec, coins);
    if (!timed_out && !cause.empty()) out += fmt::format("  cause: {}", cause);
    out += fmt::format("  chases: {}", chases);
    return out;
}

bool AutopilotRun::before_frame(zl::World& w, Autopilot& ap, const Limits& limits, double start) {
    ap.step(w);
    bool over = ap.result() != Autopilot::Running;
    if (!over && !ap.bound() && w.time().time - start >= limits.find_rider_sec)
        over = no_rider = timed_out = true;
    // A quit also counts as a timeout, and the result then stays Running.
    if (!over && (w.quit_requested() || frames >= limits.max_frames ||
                  w.time().time - start >= limits.max_game_sec))
        over = timed_out = true;
    if (!over) return true;
    result = ap.result();
    // A timeout counts from the run's start, so waiting for a rider is included.
    time_sec = timed_out ? w.time().time - start : ap.time_sec();
    coins = ap.coins_earned();
    cause = ap.cause();
    chases = ap.chases();
    return false;
}

AutopilotRun AutopilotRun::play(zl::World& w, Autopilot& ap, const Limits& limits,
                                const std::function<void(zl::World&)>& after_frame) {
    AutopilotRun run;
    const double start = w.time().time;
    while (run.before_frame(w, ap, limits, start)) {
        w.frame(limits.frame_dt_sec);
        // Edges are cleared after the frame has read them; clearing between step and frame would
        // lose the pilot's new touches.
        w.input().begin_frame();
        ++run.frames;
        if (after_frame) after_frame(w);
    }
    return run;
}

}  // namespace zulan
