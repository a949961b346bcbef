#pragma once
// SDL events into the frame's Input: the mouse acts as the first touch, fingers as further
// touches; game controllers (opened as they are plugged in) into pad buttons; positions in pixels
// with the origin at the bottom-left, y up.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <SDL.h>

#include "engine/core/input.hpp"

namespace zl {

class SdlInput {
  public:
    // The mouse's touch id; finger ids are SDL's, which are never negative.
    static constexpr int64_t kMouseTouchId = -1;

    // `window_px` is the drawable size (mouse and finger coordinates are scaled to it from
    // the window size when they differ, as on a high-density screen).
    void set_sizes(Vec2 window_points, Vec2 drawable_px);
    // Applies one event; true when it asks the game to quit (window closed).
    bool handle(const SDL_Event& e, Input& in);

    // A controller the platform already opened (or a test's stand-in) under SDL's instance id:
    // its button and axis events count from now on.
    void adopt_pad(SDL_JoystickID id, Input& in);
    // Closes every controller this input opened (before SDL's subsystem goes down).
    void close_pads();
    ~SdlInput() { close_pads(); }

    // The left stick counts as a d-pad direction past this share of its travel, and lets go of
    // it again below the lower one, so a stick resting near the edge does not flicker.
    static constexpr float kStickPress = 0.5f;
    static constexpr float kStickRelease = 0.3f;

  private:
    Vec2 mouse_to_screen(float x, float y) const;
    // What one controller holds: its buttons and the stick's directions.
    struct Pad {
        SDL_GameController* handle = nullptr;
        std::set<std::string> buttons, stick;
    };
    void pad_added(int device_index, Input& in);
    void pad_removed(SDL_JoystickID id, Input& in);
    void stick(Pad& p, SDL_GameControllerAxis axis, float value);
    // Brings the frame's pad state to the union of every controller's.
    void sync_pads(Input& in) const;

    Vec2 window_{1280, 720};
    Vec2 drawable_{1280, 720};
    bool mouse_down_ = false;
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace zl
