/*
 * Converts between screen pixels and world units for an orthographic view. half_height fixes the
 * scale, view_rect builds the world rectangle from it, and the conversions and the visibility test
 * read that rectangle, so they agree. seen_world_position starts from main, which may return null.
 */
#include "engine/render/camera.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"

namespace zl {

float Camera::half_height(Vec2 screen) const {
    if (min_aspect > 0 && screen.x > 0 && screen.y > 0) {
        float aspect = screen.x / screen.y;
        // Keeps the width: size 5 and min_aspect 16/9 on a 1024x768 screen give 6.67, so the view
        // is still 17.78 units wide.
        if (aspect < min_aspect) return orthographic_size * min_aspect / aspect;
    }
    return orthographic_size;
}

Rect Camera::view_rect(Vec2 screen) const {
    float h = half_height(screen) * 2;
    float w = screen.y > 0 ? h * screen.x / screen.y : h;
    Vec2 c = object().position();
    c.y += h / 2 - orthographic_size;  // a taller view keeps its bottom edge
    return {c.x - w / 2, c.y - h / 2, w, h};
}

Vec2 Camera::screen_to_world(Vec2 s, Vec2 screen) const {
    Rect v = view_rect(screen);
    // Divides by both screen sides, so neither may be zero.
    return {v.x + s.x / screen.x * v.w, v.y + s.y / screen.y * v.h};
}

Vec2 Camera::world_to_screen(Vec2 p, Vec2 screen) const {
    Rect v = view_rect(screen);
    return {(p.x - v.x) / v.w * screen.x, (p.y - v.y) / v.h * screen.y};
}

bool Camera::is_visible(const Rect& b, Vec2 screen) const {
    Rect v = view_rect(screen);
    // Rectangles that only touch at an edge count as visible.
    return b.x <= v.x + v.w && b.x + b.w >= v.x && b.y <= v.y + v.h && b.y + b.h >= v.y;
}

Camera* Camera::main(World& w) {
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    w.walk([&](GameObject& o) {
        if (tagged || !o.active_in_hierarchy()) return false;
        if (auto* c = o.get<Camera>(); c && c->enabled()) {
            if (!first) first = c;
            if (o.tag == "MainCamera") tagged = c;
        }
        return !tagged;
    });
    // Null when no active object has an enabled camera.
    return tagged ? tagged : first;
}

void Camera::describe(Describe<Camera>& d) {
    d.field("orthographic_size", &Camera::orthographic_size)
        .field("background", &Camera::background)
        .field("depth", &Camera::depth)
        .field("min_aspect", &Camera::min_aspect);
}

Vec2 seen_world_position(GameObject& o) {
    Rect r;
    World& w = o.world();
    Camera* cam = Camera::main(w);
    // element_rect fills r, so it has to succeed before the conversion below reads it.
    if (!cam || !o.get<RectTransform>() || !element_rect(o, r)) return o.position();
    Vec2 screen = canvas_to_screen(w, {r.x + r.w / 2, r.y + r.h / 2});
    return cam->screen_to_world(screen, w.input().screen_size);
}

}  // namespace zl
