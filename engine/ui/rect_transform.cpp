#include "engine/ui/rect_transform.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"

namespace zl {

Rect ui_root_rect(World& w) {
    Vec2 screen = w.input().screen_size;
    float ref_h = w.has_content() ? w.content().settings().reference_resolution.y : 720.0f;
    if (ref_h <= 0) ref_h = 720.0f;
    float scale = screen.y > 0 ? screen.y / ref_h : 1.0f;
    // The safe area's insets, in canvas units; never more than the screen itself.
    const Insets& in = w.input().safe_area;
    float l = in.left / scale, r = in.right / scale, t = in.top / scale, b = in.bottom / scale;
    float width = screen.x / scale;
    float w_in = std::max(0.0f, width - l - r), h_in = std::max(0.0f, ref_h - t - b);
    return {std::min(l, width), std::min(b, ref_h), w_in, h_in};
}

Rect RectTransform::canvas_rect() const {
    const GameObject& o = object();
    Rect parent;
    const RectTransform* prt = nullptr;
    if (!o.get<Canvas>())
        for (const GameObject* p = o.parent(); p && !prt; p = p->parent())
            prt = p->get<RectTransform>();
    parent = prt ? prt->canvas_rect() : ui_root_rect(o.world());
    if (o.get<Canvas>()) return parent;
    Vec2 amin{parent.x + anchor_min.x * parent.w, parent.y + anchor_min.y * parent.h};
    Vec2 amax{parent.x + anchor_max.x * parent.w, parent.y + anchor_max.y * parent.h};
    Vec2 sz{amax.x - amin.x + size_delta.x, amax.y - amin.y + size_delta.y};
    Vec2 ref{lerp(amin.x, amax.x, pivot.x), lerp(amin.y, amax.y, pivot.y)};
    Vec2 pivot_pt = ref + anchored_position;
    return {pivot_pt.x - pivot.x * sz.x, pivot_pt.y - pivot.y * sz.y, sz.x, sz.y};
}

Vec2 RectTransform::size() const {
    Rect r = canvas_rect();
    return {r.w, r.h};
}

void RectTransform::describe(Describe<RectTransform>& d) {
    d.field("anchor_min", &RectTransform::anchor_min)
        .field("anchor_max", &RectTransform::anchor_max)
        .field("pivot", &RectTransform::pivot)
        .field("anchored_position", &RectTransform::anchored_position)
        .field("size_delta", &RectTransform::size_delta);
}

void Canvas::describe(Describe<Canvas>& d) {
    d.field("sort_order", &Canvas::sort_order);
}

}  // namespace zl
