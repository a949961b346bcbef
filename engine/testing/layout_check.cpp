/*
 * Measures what a running world draws and reports where its layout breaks. layout_elements
 * descends to the outermost enabled canvases and records, for what shows there, the rectangle as
 * drawn, the group it is compared in and its exemptions from the safe area. layout_problems tests
 * that list against the safe area, letters against their holder and elements pair by pair, and
 * finds bare scroll art with a walk of its own. The results hold raw object pointers, so use them
 * before the world destroys those objects.
 */
#include "engine/testing/layout_check.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/text/text_renderer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace zl::testkit {

namespace {

template <class T>
const T* enabled_one(const GameObject& o) {
    // Looks past disabled components, so a disabled T does not hide an enabled one after it.
    for (auto* c : o.get_all<T>())
        if (c->enabled()) return c;
    return nullptr;
}

bool interactive(const GameObject& o) {
    return enabled_one<Button>(o) || enabled_one<Slider>(o) || enabled_one<InputField>(o);
}

bool image_shows(const Image* img) {
    if (!img || img->color.a <= 0) return false;
    // A filled image at amount 0 draws nothing, so an empty progress bar takes up no room.
    return !img->filled || img->fill_amount > 0;
}

// An empty rectangle is not neutral here: uniting with {0, 0, 0, 0} would stretch the result to
// the origin, so callers unite only two real boxes.
Rect unite(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Where the renderer puts a text's letters inside its rectangle r (canvas units).
Rect text_box(World& w, text::TextRenderer& tr, const Text& t, const Rect& r) {
    // Layout runs in whole pixels, as on screen, and is divided back into canvas units: at scale 2
    // a size 20 font is laid out at 40 px, and a surface 300 px wide counts as 150 units.
    const float s = canvas_scale(w);
    text::TextStyle style;
    style.font = t.font;
    style.size_px = std::max(1, int(std::lround(t.font_size * s)));
    style.bold = t.bold;
    style.wrap_width = r.w > 0 ? int(std::lround(r.w * s)) : 0;
    style.align = t.align == TextAlign::Left    ? text::Align::Left
                  : t.align == TextAlign::Right ? text::Align::Right
                                                : text::Align::Center;
    auto laid = tr.render(style, t.text);
    if (!laid->surface) return r;  // no font: the rectangle stands for it
    const float tw = laid->surface->w / s, th = laid->surface->h / s;
    float x = t.align == TextAlign::Left    ? r.x
              : t.align == TextAlign::Right ? r.x + r.w - tw
                                            : r.x + (r.w - tw) / 2;
    // Right-to-left text too wide for its rectangle keeps its right edge and spills left, even
    // when aligned left: with r.x 0, r.w 100 and tw 140, x becomes -40.
    if (laid->rtl && tw > r.w && t.align != TextAlign::Center) x = r.x + r.w - tw;
    return {x, r.y + (r.h - th) / 2, tw, th};
}

// Length shared by two spans, negative when there is a gap: 0..10 and 8..20 give 2, 0..10 and
// 15..20 give -5.
float overlap(float a0, float a1, float b0, float b1) {
    return std::min(a1, b1) - std::max(a0, b0);
}

std::string rect_text(const Rect& r) {
    return fmt::format("[x {:.0f}..{:.0f}, y {:.0f}..{:.0f}]", r.x, r.x + r.w, r.y, r.y + r.h);
}

}  // namespace

std::string LayoutProblem::describe() const {
    // The null test must come first, since the branches below read b.
    if (!b)
        return fmt::format("{} {} leaves the safe area {}", a->path(), rect_text(rect_a),
                           rect_text(rect_b));
    if (bare)
        return fmt::format("{} {} leaves part of the window {} {} without art", a->path(),
                           rect_text(rect_a), b->path(), rect_text(rect_b));
    if (outside)
        return fmt::format("{} {} spills out of {} {}", a->path(), rect_text(rect_a), b->path(),
                           rect_text(rect_b));
    return fmt::format("{} {} overlaps {} {}", a->path(), rect_text(rect_a), b->path(),
                       rect_text(rect_b));
}

std::vector<LayoutElement> layout_elements(World& w, text::TextRenderer& tr) {
    std::vector<LayoutElement> out;
    auto collect = [&](GameObject& canvas) {
        canvas.walk([&](GameObject& o) {
            if (!o.active_in_hierarchy()) return false;
            const RectTransform* rt = o.get<RectTransform>();
            if (rt && rt->layout == LayoutRole::Decorative) return false;  // with all it holds
            // These objects are not elements themselves, but returning true still visits their
            // children.
            if (!rt || o.get<Canvas>() || rt->stretched()) return true;
            const Image* img = enabled_one<Image>(o);
            const Text* txt = enabled_one<Text>(o);
            const bool boxed = image_shows(img) || interactive(o);
            const bool lettered = txt && !txt->text.empty() && txt->color.a > 0;
            if (!boxed && !lettered) return true;
            const Rect r = rt->canvas_rect();
            Rect drawn{};
            if (boxed) drawn = drawn_bounds(o, r);
            if (lettered) {
                Rect letters = drawn_bounds(o, text_box(w, tr, *txt, r));
                drawn = boxed ? unite(drawn, letters) : letters;
            }
            // Something this thin can never overlap another element by more than the tolerance.
            if (drawn.w <= kLayoutTolerance || drawn.h <= kLayoutTolerance) return true;
            LayoutElement e{&o, drawn, drawn_bounds(o, r), lettered};
            // Climbs from the object to the root, and the nearest modal panel or scroll view sets
            // the group. A modal panel belongs to its own group, while a scroll view belongs to
            // the one around it. The climb goes on after a group is found, so a modal panel inside
            // a scroll view still counts as scrolling.
            for (const GameObject* p = &o; p; p = p->parent()) {
                const RectTransform* prt = p->get<RectTransform>();
                if (!e.group && prt && prt->layout == LayoutRole::Modal) e.group = p;
                if (prt && prt->bleed && p == &o) e.bleeds = true;
                if (p != &o && enabled_one<ScrollView>(*p)) {
                    if (!e.group) e.group = p;
                    e.scrolls = true;
                }
            }
            out.push_back(e);
            return true;
        });
    };
    w.walk([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return false;
        if (auto* c = o.get<Canvas>(); c && c->enabled()) {
            collect(o);
            return false;  // canvases inside belong to this one
        }
        return true;
    });
    return out;
}

std::vector<LayoutProblem> layout_problems(World& w, text::TextRenderer& tr) {
    const std::vector<LayoutElement> els = layout_elements(w, tr);
    const Rect safe = ui_root_rect(w);
    const float tol = kLayoutTolerance;
    std::vector<LayoutProblem> out;
    for (const LayoutElement& e : els) {
        const Rect& r = e.rect;
        if (e.scrolls || e.bleeds) continue;
        // With a safe area of x 0..100, a right edge at 100.4 passes and one at 100.6 is reported.
        if (r.x < safe.x - tol || r.y < safe.y - tol || r.x + r.w > safe.x + safe.w + tol ||
            r.y + r.h > safe.y + safe.h + tol)
            out.push_back({e.object, nullptr, r, safe});
    }
    // A text laid out on the element that holds it (a caption on its card, a label on its
    // button) keeps its letters on it too.
    auto inside = [tol](const Rect& r, const Rect& h) {
        return r.x >= h.x - tol && r.y >= h.y - tol && r.x + r.w <= h.x + h.w + tol &&
               r.y + r.h <= h.y + h.h + tol;
    };
    for (size_t i = 0; i < els.size(); ++i) {
        if (!els[i].lettered) continue;
        const LayoutElement* holder = nullptr;
        // The holder is the nearest ancestor that is itself in the list, so plain containers in
        // between are skipped.
        for (const GameObject* p = els[i].object->parent(); p && !holder; p = p->parent())
            for (const LayoutElement& e : els)
                if (e.object == p) holder = &e;
        // A text whose own rectangle already sticks out of the holder is not treated as laid out
        // on it. The pair loop skips ancestors, so this is the one place where letters are held
        // against their holder.
        if (!holder || !inside(els[i].box, holder->rect)) continue;
        if (!inside(els[i].rect, holder->rect))
            out.push_back({els[i].object, holder->object, els[i].rect, holder->rect, true});
    }
    // A scroll view's art reaches every edge of its window that it scrolls along.
    w.walk([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return false;
        const ScrollView* sv = enabled_one<ScrollView>(o);
        const RectTransform* vrt = o.get<RectTransform>();
        GameObject* content = sv ? sv->content.get() : nullptr;
        if (!sv || !vrt || !content || !content->active_in_hierarchy()) return true;
        const Image* art = enabled_one<Image>(*content);
        const RectTransform* crt = content->get<RectTransform>();
        if (!art || art->sprite.empty() || art->color.a <= 0 || !crt) return true;
        const Rect view = drawn_bounds(o, vrt->canvas_rect());
        const Rect pic = drawn_bounds(*content, crt->canvas_rect());
        // Both edges are tested where the picture is drawn at this moment: for a window of x
        // 0..100, a picture at -50..150 passes and one at 10..120 leaves 10 units bare on the
        // left.
        const bool short_x =
            sv->horizontal && (pic.x > view.x + tol || pic.x + pic.w < view.x + view.w - tol);
        const bool short_y =
            sv->vertical && (pic.y > view.y + tol || pic.y + pic.h < view.y + view.h - tol);
        if (short_x || short_y) {
            LayoutProblem p{content, &o, pic, view};
            // Set by name because outside comes before bare in the struct, so a fifth initializer
            // would set the wrong flag.
            p.bare = true;
            out.push_back(p);
        }
        return true;
    });
    for (size_t i = 0; i < els.size(); ++i)
        for (size_t j = i + 1; j < els.size(); ++j) {
            const LayoutElement &a = els[i], &b = els[j];
            // Null groups compare equal, so elements outside every panel and scroll view are
            // checked against each other.
            if (a.group != b.group) continue;
            if (a.object->is_descendant_of(b.object) || b.object->is_descendant_of(a.object))
                continue;
            // Both axes must overlap: neighbours at x 0..100 and 99.8..200 share only 0.2 and
            // pass, whatever their heights.
            if (overlap(a.rect.x, a.rect.x + a.rect.w, b.rect.x, b.rect.x + b.rect.w) > tol &&
                overlap(a.rect.y, a.rect.y + a.rect.h, b.rect.y, b.rect.y + b.rect.h) > tol)
                out.push_back({a.object, b.object, a.rect, b.rect});
        }
    return out;
}

}  // namespace zl::testkit
