/*
 * Turns anchors, pivots and offsets into rectangles in canvas units, where (x, y) is the bottom
 * left corner and y grows upward. Nothing is cached: each request climbs to the root again, so a
 * changed parent shows in the next call. canvas_scale_for gives the ratio that screen sizes are
 * divided by, canvas_rect derives a child's rectangle from its parent's, and drawn_bounds adds the
 * rotation and scale that canvas_rect leaves out.
 */
#include "engine/ui/rect_transform.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"

namespace zl {

float canvas_scale_for(const World& w, Vec2 screen) {
    Vec2 ref = w.has_content() ? w.content().settings().reference_resolution : Vec2{1280, 720};
    if (!(ref.x > 0) || !(ref.y > 0)) ref = {1280, 720};
    // 1 rather than 0, because callers divide by the result.
    if (!(screen.x > 0) || !(screen.y > 0)) return 1.0f;
    // The smaller ratio wins: 2400x1080 against 1280x720 gives min(1.875, 1.5) = 1.5, so the
    // canvas is 1600x720.
    return std::min(screen.x / ref.x, screen.y / ref.y);
}

Rect ui_root_rect(World& w) {
    Vec2 screen = w.input().screen_size;
    float scale = canvas_scale_for(w, screen);
    float ref_h = screen.y / scale;
    // The safe area's insets, in canvas units; never more than the screen itself.
    const Insets& in = w.input().safe_area;
    float l = in.left / scale, r = in.right / scale, t = in.top / scale, b = in.bottom / scale;
    float width = screen.x / scale;
    float w_in = std::max(0.0f, width - l - r), h_in = std::max(0.0f, ref_h - t - b);
    return {std::min(l, width), std::min(b, ref_h), w_in, h_in};
}

Rect ui_screen_rect(World& w) {
    Vec2 screen = w.input().screen_size;
    float scale = canvas_scale_for(w, screen);
    return {0, 0, screen.x / scale, screen.y / scale};
}

Rect RectTransform::canvas_rect() const {
    const GameObject& o = object();
    Rect parent;
    const RectTransform* prt = nullptr;
    // A Canvas skips this search and so takes the root rectangle below; its own anchors and size
    // go unused. Ancestors without a RectTransform are passed over.
    if (!o.get<Canvas>())
        for (const GameObject* p = o.parent(); p && !prt; p = p->parent())
            prt = p->get<RectTransform>();
    const bool on_canvas = !prt || prt->object().get<Canvas>();
    if (bleed && on_canvas && !o.get<Canvas>())
        parent = ui_screen_rect(o.world());
    else
        parent = prt ? prt->canvas_rect() : ui_root_rect(o.world());
    if (o.get<Canvas>()) return parent;
    Vec2 amin{parent.x + anchor_min.x * parent.w, parent.y + anchor_min.y * parent.h};
    Vec2 amax{parent.x + anchor_max.x * parent.w, parent.y + anchor_max.y * parent.h};
    // size_delta adds to the span between the anchors: anchors 0 and 1 in a parent 1600 wide with
    // a delta of -40 give 1560, and a centred pivot then puts x at 800 - 780 = 20. With equal
    // anchors the span is 0 and the delta is the whole size.
    Vec2 sz{amax.x - amin.x + size_delta.x, amax.y - amin.y + size_delta.y};
    Vec2 ref{lerp(amin.x, amax.x, pivot.x), lerp(amin.y, amax.y, pivot.y)};
    Vec2 pivot_pt = ref + anchored_position;
    return {pivot_pt.x - pivot.x * sz.x, pivot_pt.y - pivot.y * sz.y, sz.x, sz.y};
}

Rect drawn_bounds(const GameObject& o, Rect r) {
    Vec2 q[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    // The renderer starts at the outermost canvas and applies no transform of its own there.
    const GameObject* root = nullptr;
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->get<Canvas>()) root = p;
    // Innermost first: each ancestor's transform must act on corners its children have already
    // moved.
    for (const GameObject* p = &o; p && p != root; p = p->parent()) {
        const RectTransform* rt = p->get<RectTransform>();
        if (!rt) continue;
        const Rect pr = rt->canvas_rect();
        const Vec2 pv{pr.x + rt->pivot.x * pr.w, pr.y + rt->pivot.y * pr.h};
        const Affine m =
            Affine::trs(pv, p->local_rotation(), p->local_scale()) * Affine::trs(-pv, 0, {1, 1});
        for (Vec2& c : q) c = m.apply(c);
    }
    float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (const Vec2& c : q) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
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
        .field("size_delta", &RectTransform::size_delta)
        .field("layout", &RectTransform::layout)
        .field("bleed", &RectTransform::bleed)
        .field("dim", &RectTransform::dim);
}

void Canvas::describe(Describe<Canvas>& d) {
    d.field("sort_order", &Canvas::sort_order);
}

}  // namespace zl
