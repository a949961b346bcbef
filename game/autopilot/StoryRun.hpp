#pragma once
// The whole story played headless from the opening story to the end scene and back to the
// menu, the way a player goes through it: story panels and dialogue lines are read and paged with
// a tap on their next button, cinematics are watched, ride levels are played by the ride
// autopilot, and after a won ride the panels are closed and the next level taken with taps on the
// buttons on screen. A lost ride is tried again from its retry button, a few times.
//
// A tap is a finger down on the button's centre for one frame and up the next, through the same
// input the platform fills, and only on a button that is the topmost element there.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"

namespace zulan {

struct StoryRun {
    struct Limits {
        float read_sec = 1.2f;     // a page or line stays this long before the next tap
        float tap_gap_sec = 0.8f;  // between taps on the panels after a ride
        // A won ride's panel is watched this long first: its skill bar fills for 3 s, and the
        // wheelie coins and one-time gifts are paid when it is full.
        float victory_watch_sec = 4.0f;
        double max_scene_sec = 900;  // a scene that never ends stops the run
        int max_ride_attempts = 4;   // tries of one ride level before the run stops
        float frame_dt_sec = 1.0f / 60.0f;
    };

    struct Scene {
        int index = -1;
        std::string result;  // "read", "watched", "end", or the ride's result
        double time_sec = 0;
        // "scene: 5 result: victory time: 61.20"
        std::string line() const;
    };

    std::vector<Scene> scenes;
    bool complete = false;  // the end scene led back to the menu
    int stopped_at = -1;    // the build index where the run could not go on
    double time_sec = 0;    // game seconds of the whole run
    int frames = 0;

    // "story: complete" or "story: stopped at 12".
    std::string line() const;

    // Plays from the scene loaded now (normally "story") until the menu or a stop. on_scene
    // hears each scene as it ends.
    static StoryRun play(zl::World& w, const Limits& limits,
                         const std::function<void(const Scene&)>& on_scene = {});
    static StoryRun play(zl::World& w) { return play(w, Limits{}); }
};

}  // namespace zulan
