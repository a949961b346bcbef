#pragma once
// An orthographic camera: shows orthographic_size world units above and below its centre.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace zl {

class Camera : public Component {
  public:
    float orthographic_size = 5;
    Color background{0.45f, 0.72f, 0.93f, 1};
    int depth = 0;

    // Screen pixels (origin bottom-left) to world units and back, for a screen of the given size.
    Vec2 screen_to_world(Vec2 screen, Vec2 screen_size) const;
    Vec2 world_to_screen(Vec2 world, Vec2 screen_size) const;
    Rect view_rect(Vec2 screen_size) const;  // world rectangle on screen
    bool is_visible(const Rect& world_bounds, Vec2 screen_size) const;

    // The camera tagged "MainCamera" (or the first camera) of the world.
    static Camera* main(World& w);

    static void describe(Describe<Camera>& d);
};

}  // namespace zl
