#pragma once
// SDL events into the frame's Input: the mouse acts as the first touch, fingers as further
// touches; positions in pixels with the origin at the bottom-left, y up.
#include <cstdint>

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

  private:
    Vec2 mouse_to_screen(float x, float y) const;

    Vec2 window_{1280, 720};
    Vec2 drawable_{1280, 720};
    bool mouse_down_ = false;
};

}  // namespace zl
