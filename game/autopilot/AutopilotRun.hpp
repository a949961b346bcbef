#pragma once
// A whole level played by the autopilot, headless: the frame loop that the game binary's
// --autopilot, the level tests and the benches share.
#include <functional>
#include <string>

#include "engine/core/world.hpp"
#include "game/autopilot/Autopilot.hpp"

namespace zulan {

struct AutopilotRun {
    struct Limits {
        double max_game_sec = 600;  // ten minutes of game time, then the run is a timeout
        // Guards against a game clock that stops (time scale 0): twice the frames of max_game_sec.
        int max_frames = 600 * 60 * 2;
        float frame_dt_sec = 1.0f / 60.0f;
        // A scene without a rider after this long is not a ride level: the run stops, s.
        double find_rider_sec = 5;
    };

    Autopilot::Result result = Autopilot::Running;
    bool timed_out = false;
    double time_sec = 0;  // game seconds played
    int coins = 0;        // coins earned
    int frames = 0;
    bool no_rider = false;  // the scene never showed a rider tagged "Player"
    std::string cause;      // what ended a lost ride (Autopilot::cause()); "" otherwise
    int chases = 0;         // chases started against the rider

    // "result: victory  time: 84.32  coins: 37  chases: 0" ("result: timeout" when capped); a
    // lost ride names its cause before the chases: "result: crash  time: 12.05  coins: 3
    // cause: car  chases: 1".
    std::string line() const;

    // The part of a frame before World::frame: the autopilot's step, then the checks that end
    // the run (a result, no rider, the caps, a quit). False once the run is over, with this
    // filled in; a loop of its own (the window's) calls it once a frame and counts frames.
    bool before_frame(zl::World& w, Autopilot& ap, const Limits& limits, double start_time);

    // Steps the world (autopilot step, frame, input edges cleared) until a result, the cap, or
    // a quit. after_frame, if set, runs after each frame.
    static AutopilotRun play(zl::World& w, Autopilot& ap, const Limits& limits,
                             const std::function<void(zl::World&)>& after_frame = {});
    static AutopilotRun play(zl::World& w, Autopilot& ap) { return play(w, ap, Limits{}); }
};

}  // namespace zulan
