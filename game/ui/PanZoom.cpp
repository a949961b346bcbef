#include "game/ui/PanZoom.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"

namespace zulan {

// Orthographic size change per pixel of pinch spread.
constexpr float kPinchPerPixel = 0.01f;
// A camera never shrinks below this many world units, whatever the scene's range says.
constexpr float kSmallestSize = 0.01f;

void PanZoom::zoom(zl::Camera& cam, float z) {
    float lo = zoomOutMin, hi = zoomOutMax;
    if (!(lo <= hi)) {
        if (!told_range_) {
            told_range_ = true;
            zl::log::error("PanZoom on \"{}\": zoomOutMin {} above zoomOutMax {}; swapped",
                           object().path(), zoomOutMin, zoomOutMax);
        }
        std::swap(lo, hi);
    }
    lo = std::max(lo, kSmallestSize);
    hi = std::max(hi, lo);
    float size = cam.orthographic_size - z;
    if (!std::isfinite(size)) size = cam.orthographic_size;
    cam.orthographic_size = std::clamp(size, lo, hi);
}

void PanZoom::update() {
    zl::Camera* cam = zl::Camera::main(world());
    if (!cam) return;
    zl::GameObject& co = cam->object();
    const zl::Input& in = world().input();
    const zl::Vec2 screen = in.screen_size;

    // 1. Back inside the allowed area (a drag may have carried it out last frame).
    float lx = std::abs(limit_pos.x), ly = std::abs(limit_pos.y);
    zl::Vec2 p = co.position();
    co.set_position({std::clamp(p.x, -lx, lx), std::clamp(p.y, -ly, ly)});

    // 2. Where the drag began, in the world.
    if (in.pointer_down) touchStart = cam->screen_to_world(in.pointer_position, screen);

    const zl::Touch* down[3] = {};
    int n = 0;
    for (const zl::Touch& t : in.touches) {
        if (t.phase == zl::TouchPhase::Ended || t.phase == zl::TouchPhase::Canceled) continue;
        if (n < 3) down[n] = &t;
        ++n;
    }
    if (n == 2) {
        // 3. Pinch: spreading the fingers zooms in.
        float now = zl::distance(down[0]->position, down[1]->position);
        float before =
            zl::distance(down[0]->position - down[0]->delta, down[1]->position - down[1]->delta);
        zoom(*cam, (now - before) * kPinchPerPixel);
    } else if (in.pointer_held) {
        // 4. Drag: the world point first touched stays under the finger.
        zl::Vec2 under = cam->screen_to_world(in.pointer_position, screen);
        co.set_position(co.position() + (touchStart - under));
    }

    // 5. The mouse wheel (0 on a phone).
    zoom(*cam, in.scroll);
}

void PanZoom::describe(zl::Describe<PanZoom>& d) {
    d.field("zoomOutMin", &PanZoom::zoomOutMin)
        .field("zoomOutMax", &PanZoom::zoomOutMax)
        .field("limit_pos", &PanZoom::limit_pos);
}

}  // namespace zulan
