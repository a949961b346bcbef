/*
 * Scales the content by resizing its rectangle, then moves it so that a chosen canvas point keeps
 * its place. Each frame, update turns a two-finger spread or a wheel turn into a factor and a
 * point relative to the view's centre, and zoom_by applies both. The zoom and the content's
 * position carry over between frames.
 */
#include "game/menu/map_zoom.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"

namespace zulan {

namespace {
// Zoom change per notch of the mouse wheel.
constexpr float kWheelStep = 0.1f;
}  // namespace

void map_zoom::on_enable() {
    zoom = 1;
    zl::GameObject* c = content.get();
    zl::RectTransform* rt = c ? c->get<zl::RectTransform>() : nullptr;
    if (!rt) return;
    rt->size_delta = size;
    zl::Rect view;
    // Half the overhang limits sideways travel: 2320 wide in a 1920 view allows 200 either way. If
    // the view's rectangle is not available the limit is 0, which centres the content.
    const float rx = zl::element_rect(object(), view) ? std::max(0.0f, (size.x - view.w) / 2) : 0;
    rt->anchored_position = {std::clamp(rt->anchored_position.x, -rx, rx), 0};
}

void map_zoom::zoom_by(float factor, zl::Vec2 about) {
    zl::GameObject* c = content.get();
    zl::RectTransform* rt = c ? c->get<zl::RectTransform>() : nullptr;
    zl::Rect view;
    // Writing the test as !(factor > 0) rejects NaN as well as zero and negative factors.
    if (!rt || !zl::element_rect(object(), view) || !(factor > 0) || !std::isfinite(factor)) return;
    const float lo = std::min(zoomMin, zoomMax), hi = std::max(zoomMin, zoomMax);
    const float z1 = std::clamp(zoom * factor, lo, hi);
    if (z1 == zoom) return;
    // Taken from the clamped zoom, not from factor: at zoom 1.5 a factor of 1.2 stops at 1.6, so
    // the ratio is about 1.07 and the position shifts in step with the real size.
    const float ratio = z1 / zoom;
    zoom = z1;
    rt->size_delta = size * zoom;
    // The content point under `about` stays there, within the content's reach of the view.
    zl::Vec2 p = about - (about - rt->anchored_position) * ratio;
    // With about.x 100, position 0 and ratio 1.2, p.x is -20. The clamp then keeps the content's
    // edges from coming inside the view, even if the point has to move for it.
    const float rx = std::max(0.0f, (rt->size_delta.x - view.w) / 2);
    const float ry = std::max(0.0f, (rt->size_delta.y - view.h) / 2);
    rt->anchored_position = {std::clamp(p.x, -rx, rx), std::clamp(p.y, -ry, ry)};
}

void map_zoom::update() {
    zl::World& w = world();
    const zl::Input& in = w.input();
    zl::Rect view;
    if (!zl::element_rect(object(), view)) return;
    const zl::Vec2 centre{view.x + view.w / 2, view.y + view.h / 2};

    const zl::Touch* down[2] = {};
    int n = 0;
    for (const zl::Touch& t : in.touches) {
        if (t.phase == zl::TouchPhase::Ended || t.phase == zl::TouchPhase::Canceled) continue;
        if (n < 2) down[n] = &t;
        ++n;
    }
    // n keeps counting past two, so a third finger suspends the pinch.
    if (n == 2) {
        const float now = zl::distance(down[0]->position, down[1]->position);
        // Subtracting each finger's delta gives last frame's spread, so no touch state has to be
        // stored here.
        const float before =
            zl::distance(down[0]->position - down[0]->delta, down[1]->position - down[1]->delta);
        // Fingers almost on one spot would make the quotient explode or divide by zero.
        if (before > 1 && now > 1) {
            const zl::Vec2 mid = (down[0]->position + down[1]->position) * 0.5f;
            zoom_by(now / before, zl::screen_to_canvas(w, mid) - centre);
        }
    }
    if (in.scroll != 0)
        zoom_by(1 + kWheelStep * in.scroll, zl::screen_to_canvas(w, in.pointer_position) - centre);
}

void map_zoom::describe(zl::Describe<map_zoom>& d) {
    d.field("content", &map_zoom::content)
        .field("size", &map_zoom::size)
        .field("zoomMin", &map_zoom::zoomMin)
        .field("zoomMax", &map_zoom::zoomMax);
}

}  // namespace zulan
