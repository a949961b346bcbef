#include "engine/ui/rect_transform.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"

namespace zl {

namespace {
// The canvas matches the screen's height to the reference height; its width follows the screen.
Rect root_rect(World& w) {
    Vec2 screen = w.input().screen_size;
    float ref_h = w.has_content() ? w.content().settings().reference_resolution.y : 720.0f;
    float scale = screen.y > 0 ? screen.y / ref_h : 1.0f;
    return {0, 0, screen.x / scale, ref_h};
}
}  // namespace

Rect RectTransform::canvas_rect() const {
    const GameObject& o = object();
    Rect parent;
    const RectTransform* prt = nullptr;
    if (!o.get<Canvas>())
        for (const GameObject* p = o.parent(); p && !prt; p = p->parent()) prt = p->get<RectTransform>();
    parent = prt ? prt->canvas_rect() : root_rect(o.world());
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

void Canvas::describe(Describe<Canvas>& d) { d.field("sort_order", &Canvas::sort_order); }

}  // namespace zl
