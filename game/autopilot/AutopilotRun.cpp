#include "game/autopilot/AutopilotRun.hpp"

#include <fmt/format.h>

namespace zulan {

std::string AutopilotRun::line() const {
    const char* name = timed_out ? "timeout" : Autopilot::result_name(result);
    return fmt::format("result: {}  time: {:.2f}  coins: {}", name, time_sec, coins);
}

AutopilotRun AutopilotRun::play(zl::World& w, Autopilot& ap, const Limits& limits,
                                const std::function<void(zl::World&)>& after_frame) {
    AutopilotRun run;
    const double start = w.time().time;
    for (;;) {
        ap.step(w);
        if (ap.result() != Autopilot::Running) break;
        if (!ap.bound() && w.time().time - start >= limits.find_rider_sec) {
            run.no_rider = run.timed_out = true;
            break;
        }
        if (w.quit_requested() || run.frames >= limits.max_frames ||
            w.time().time - start >= limits.max_game_sec) {
            run.timed_out = true;
            break;
        }
        w.frame(limits.frame_dt_sec);
        w.input().begin_frame();
        ++run.frames;
        if (after_frame) after_frame(w);
    }
    run.result = ap.result();
    run.time_sec = run.timed_out ? w.time().time - start : ap.time_sec();
    run.coins = ap.coins_earned();
    return run;
}

}  // namespace zulan
