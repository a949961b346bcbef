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
    // The narrowest view (width over height) the camera keeps: on a screen narrower than this
    // the view grows taller instead of losing its sides, so a stage laid out for 16:9 keeps
    // both of its speakers on a 4:3 tablet. It grows upwards: the bottom edge stays where it is,
    // as a stage stands on its ground. 0 keeps the height on every screen.
    float min_aspect = 0;

    // The world units shown above and below the centre on a screen of this size.
    float half_height(Vec2 screen_size) const;

    // Screen pixels (origin bottom-left) to world units and back, for a screen of the given size.
    Vec2 screen_to_world(Vec2 screen, Vec2 screen_size) const;
    Vec2 world_to_screen(Vec2 world, Vec2 screen_size) const;
    Rect view_rect(Vec2 screen_size) const;  // world rectangle on screen
    bool is_visible(const Rect& world_bounds, Vec2 screen_size) const;

    // The camera tagged "MainCamera" (or the first camera) of the world.
    static Camera* main(World& w);

    static void describe(Describe<Camera>& d);
};

// Where an object is seen in the world: a UI element's on-screen centre brought into the world
// through the main camera (things fly to a counter on the display); any other object's position.
Vec2 seen_world_position(GameObject& o);

}  // namespace zl
