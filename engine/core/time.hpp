#pragma once
#include <cstdint>

namespace zl {

// The game clock. Game time runs at time_scale (0 pauses game time and physics); unscaled time
// always runs. Inside a physics step, delta() is the step length.
struct Time {
    // The physics step. 50 steps per game second keeps a 60 km/h bike moving under 0.4 units per
    // step, well inside a lane's height.
    float fixed_delta = 0.02f;
    // A frame longer than this is cut short, so a stall (debugger, slow load) does not
    // fast-forward.
    float max_delta = 1.0f / 3.0f;
    // Physics steps run at most this many times per frame; a backlog beyond it is dropped.
    int max_steps_per_frame = 8;
    float time_scale = 1.0f;
    int target_frame_rate = 60;

    double time = 0;           // game seconds since the app started
    double unscaled_time = 0;  // real seconds since the app started
    double scene_time = 0;     // game seconds since the scene started
    float frame_delta = 0;     // game seconds of this frame
    float unscaled_delta = 0;  // real seconds of this frame
    uint64_t frame_count = 0;
    uint64_t step_count = 0;  // physics steps run since the app started
    bool in_fixed_step = false;
    double accumulator = 0;

    float delta() const { return in_fixed_step ? fixed_delta : frame_delta; }
};

}  // namespace zl
