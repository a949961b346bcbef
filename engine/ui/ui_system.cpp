/*
 * Turns a frame's touches, keys, controller buttons and typed text into presses, drags, clicks and
 * edits on the widgets. early_step runs the parts in a fixed order: coasting lists, d-pad focus,
 * bound keys, touches, then typing. A touch that begins on the UI becomes a Capture, which ties
 * its id to a widget until it ends; route follows its moves and finish settles the click or the
 * fling. Captures, focus and coasting lists hold a Ref that is resolved again at each use, since
 * handlers may unload the scene, which clears all of this state.
 */
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/content.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"

namespace zl {

// --- canvas space ---

namespace {
// The share of a new speed sample taken in a frame: about a tenth of a second to follow.
float velocity_blend(float dt) {
    // At 60 frames per second this is 1/6. The cap matters in a frame longer than 0.1 s, where 1 -
    // share would turn negative and flip the speed.
    return std::min(1.0f, dt * 10);
}
}  // namespace

float canvas_scale(World& w) {
    return canvas_scale_for(w, w.input().screen_size);
}

Vec2 screen_to_canvas(World& w, Vec2 screen_px) {
    return screen_px / canvas_scale(w);
}

Vec2 canvas_to_screen(World& w, Vec2 canvas) {
    return canvas * canvas_scale(w);
}

// Leaves `out` untouched when it returns false. A Canvas without a RectTransform counts as the
// whole root rectangle.
bool element_rect(const GameObject& o, Rect& out) {
    if (auto* rt = o.get<RectTransform>()) {
        out = rt->canvas_rect();
        return true;
    }
    if (o.get<Canvas>()) {
        out = ui_root_rect(o.world());
        return true;
    }
    return false;
}

namespace {

// Images and texts take touches only by their raycast_target, the other widgets whenever enabled.
// `interactable` is not asked, so a button that is switched off still keeps the touch from what
// lies beneath it.
bool takes_touches(const GameObject& o) {
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        Component* p = c.get();
        if (auto* i = dynamic_cast<Image*>(p)) {
            if (i->raycast_target) return true;
        } else if (auto* t = dynamic_cast<Text*>(p)) {
            if (t->raycast_target) return true;
        } else if (dynamic_cast<Button*>(p) || dynamic_cast<Slider*>(p) ||
                   dynamic_cast<ScrollView*>(p) || dynamic_cast<InputField*>(p)) {
            return true;
        }
    }
    return false;
}

// Looks past disabled components, so one of them does not hide an enabled one of the same type on
// the object.
template <class T>
T* enabled_on(const GameObject& o) {
    for (auto* c : o.get_all<T>())
        if (c->enabled()) return c;
    return nullptr;
}

// A scroll view shows its content only inside its own rectangle: what has scrolled out of it
// cannot be touched.
bool inside_scroll_views(const GameObject& o, Vec2 p) {
    // Starts at the parent, as a view does not clip itself. With nested views the point must lie
    // in each of them; a disabled view clips nothing.
    for (const GameObject* a = o.parent(); a; a = a->parent()) {
        if (!enabled_on<ScrollView>(*a)) continue;
        Rect r;
        if (element_rect(*a, r) && !r.contains(p)) return false;
    }
    return true;
}

bool is_self_or_below(const GameObject* o, const GameObject& top) {
    return o && (o == &top || o->is_descendant_of(&top));
}

}  // namespace

// Lists what could be hit in ascending order and searches it backwards, so the highest sort_order
// wins and, within a canvas, the object walked last.
GameObject* ui_hit_test(World& w, Vec2 screen_px) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : w.find_all<Canvas>()) {
        if (!c->enabled()) continue;
        // A canvas inside another is drawn as part of the outer one.
        GameObject* p = c->object().parent();
        if (p && p->get_in_parent<Canvas>()) continue;
        canvases.push_back(c);
    }
    // Stable, so canvases with equal sort_order keep the order find_all gave them and the later
    // one is tested first.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->sort_order < b->sort_order;
    });
    Vec2 p = screen_to_canvas(w, screen_px);
    std::vector<GameObject*> order;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        order.clear();
        (*it)->object().walk([&](GameObject& o) {
            // Returning false leaves out everything below a hidden object as well.
            if (!o.active_in_hierarchy()) return false;
            order.push_back(&o);
            return true;
        });
        for (auto o = order.rbegin(); o != order.rend(); ++o) {
            Rect r;
            if (!takes_touches(**o) || !element_rect(**o, r) || !r.contains(p)) continue;
            if (!inside_scroll_views(**o, p)) continue;
            return *o;
        }
    }
    return nullptr;
}

// --- the system ---

InputField* UISystem::focused_field() const {
    return dynamic_cast<InputField*>(focused_.get());
}

// The field's own flag and focused_ change together here. Passing null takes the focus away;
// passing the field that already has it changes nothing.
void UISystem::focus(InputField* f) {
    InputField* old = focused_field();
    if (old && old != f) old->focused = false;
    focused_ = f ? f->ref<Component>() : Ref<Component>();
    if (f) f->focused = true;
}

// Only forgets: no button is released and no drag end is reported to listeners.
void UISystem::scene_unloading(World&) {
    captures_.clear();
    pad_focus_.reset();
    pad_focus_pressed_ = false;
    coasting_.clear();
    focused_.reset();
}

void UISystem::early_step(World& w) {
    // Unscaled, so lists still scroll and coast while game time is stopped.
    float dt = w.time().unscaled_delta;
    step_inertia(w, dt);
    // Before step_keys, which leaves "a" alone while a button holds the focus and so needs the
    // focus settled.
    step_pad_focus(w);
    step_keys(w);

    Input& in = w.input();
    auto touch_of = [&](int64_t id) -> Touch* {
        for (auto& t : in.touches)
            if (t.id == id) return &t;
        return nullptr;
    };
    auto capture_of = [&](int64_t id) -> Capture* {
        for (auto& c : captures_)
            if (c.id == id) return &c;
        return nullptr;
    };

    // A touch the platform dropped without an end releases what it held, without a click.
    for (size_t i = 0; i < captures_.size();) {
        if (touch_of(captures_[i].id)) {
            ++i;
            continue;
        }
        // Copied and erased before finish, whose click or drag listeners may clear captures_. The
        // index stays put, because the next capture has moved into this slot.
        Capture c = captures_[i];
        captures_.erase(captures_.begin() + long(i));
        finish(w, c, nullptr);
    }

    for (size_t i = 0; i < in.touches.size(); ++i) {
        Touch& t = in.touches[i];
        if (t.phase == TouchPhase::Began) {
            // An id reused before its end was seen: the old press is over.
            if (Capture* old = capture_of(t.id)) {
                Capture c = *old;
                std::erase_if(captures_, [&](const Capture& x) { return x.id == c.id; });
                finish(w, c, nullptr);
            }
            begin(w, t);
            continue;
        }
        Capture* found = capture_of(t.id);
        if (!found) continue;
        // Set for as long as the capture lasts, even when the finger has left the widget.
        t.over_ui = true;
        // Routed on a copy: a handler may load a scene, which drops every capture.
        Capture c = *found;
        route(w, c, t, dt);
        // Looked up anew, since `found` may dangle after a handler. If the capture is gone, the
        // copy is not put back.
        if (Capture* again = capture_of(t.id)) *again = c;
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            // Erased first, so a click that loads a scene runs with this touch already let go.
            std::erase_if(captures_, [&](const Capture& x) { return x.id == c.id; });
            finish(w, c, &t);
        }
    }

    // Only the first touch in the list decides this flag.
    in.pointer_over_ui = !in.touches.empty() && in.touches.front().over_ui;
    type_into_focus(w);
}

void UISystem::begin(World& w, Touch& t) {
    GameObject* hit = ui_hit_test(w, t.position);
    // A tap anywhere but on the focused field takes the focus away.
    InputField* hit_field = nullptr;
    Component* widget = nullptr;
    Kind kind = Kind::Blocker;
    // Climbs from the object hit to the nearest one with an enabled widget, so a touch on a
    // button's label presses the button. On one object a Button goes before a Slider, an
    // InputField and a ScrollView. If none is found the touch stays a Blocker: captured and marked
    // as over the UI, but driving nothing.
    for (GameObject* o = hit; o && !widget; o = o->parent()) {
        if (auto* b = enabled_on<Button>(*o)) {
            widget = b, kind = Kind::Button;
        } else if (auto* s = enabled_on<Slider>(*o)) {
            widget = s, kind = Kind::Slider;
        } else if (auto* f = enabled_on<InputField>(*o)) {
            widget = f, kind = Kind::Input, hit_field = f;
        } else if (auto* sv = enabled_on<ScrollView>(*o)) {
            widget = sv, kind = Kind::Scroll;
        }
    }
    // Ahead of the return below, so a tap on empty space also clears the focus.
    if (focused_field() != hit_field) focus(hit_field);
    if (!hit) return;

    t.over_ui = true;
    Capture c;
    c.id = t.id;
    c.kind = kind;
    c.start = c.last = t.position;
    if (widget) c.widget = widget->ref<Component>();
    captures_.push_back(c);
    Capture& cap = captures_.back();

    switch (kind) {
        case Kind::Button: {
            auto* b = static_cast<Button*>(widget);
            // Remembered so that route can turn the press into a scroll. The search starts above
            // the button, so a scroll view on the button's own object is not considered.
            if (GameObject* p = b->object().parent())
                if (auto* sv = p->get_in_parent<ScrollView>(); sv && sv->enabled())
                    cap.scroll_parent = sv->ref<Component>();
            // The capture stays, but while the button is unpressed route and finish pass over it,
            // so a drag from here does not scroll the list either.
            if (!b->interactable) break;
            b->press();
            break;
        }
        case Kind::Slider: {
            auto* s = static_cast<Slider*>(widget);
            Rect r;
            // The width check guards the division below. With x 100 and width 200, a touch at 150
            // is a quarter of the way, so a range of 0 to 10 gives 2.5.
            if (s->interactable && element_rect(s->object(), r) && r.w > 0) {
                float x = screen_to_canvas(w, t.position).x;
                s->set_value(lerp(s->min_value, s->max_value, clamp01((x - r.x) / r.w)));
            }
            break;
        }
        case Kind::Scroll: {
            // A finger on a coasting list stops it.
            auto* sv = static_cast<ScrollView*>(widget);
            sv->velocity = {};
            std::erase_if(coasting_, [&](const Ref<Component>& r) { return r.get() == sv; });
            break;
        }
        case Kind::Input:
        case Kind::Blocker:
            break;
    }
}

void UISystem::route(World& w, Capture& c, const Touch& t, float dt) {
    // In screen pixels, since the previous frame; the scroll cases divide it by the canvas scale
    // before use.
    Vec2 move = t.position - c.last;
    c.last = t.position;
    switch (c.kind) {
        case Kind::Button: {
            auto* b = dynamic_cast<Button*>(c.widget.get());
            if (!b || !b->pressed) break;
            auto* sv = dynamic_cast<ScrollView*>(c.scroll_parent.get());
            // Measured from where the press began, not per frame, so a slow drag also gets past
            // the threshold.
            if (sv && distance(t.position, c.start) > drag_threshold_px) {
                // The finger is scrolling the list the button sits in: no click.
                b->release();
                // From here on finish treats the touch as a scroll and never reaches the click.
                c.kind = Kind::Scroll;
                c.widget = c.scroll_parent;
                c.dragging = true;
                start_drag(*sv);
                // Passes on this frame's move alone, so the list does not jump by the distance
                // covered before the threshold.
                drag_scroll(w, *sv, move / canvas_scale(w), dt);
                break;
            }
            break;
        }
        case Kind::Slider: {
            auto* s = dynamic_cast<Slider*>(c.widget.get());
            Rect r;
            // A resting finger sets no value. A finger that slides off the slider still drives it,
            // held at the ends by clamp01.
            if (s && s->interactable && move != Vec2{} && element_rect(s->object(), r) && r.w > 0) {
                float x = screen_to_canvas(w, t.position).x;
                s->set_value(lerp(s->min_value, s->max_value, clamp01((x - r.x) / r.w)));
            }
            break;
        }
        case Kind::Scroll: {
            auto* sv = dynamic_cast<ScrollView*>(c.widget.get());
            if (!sv) break;
            if (move == Vec2{}) {
                // Held still, the release speed fades (the lifting frame itself reports no
                // move, so it keeps the speed).
                bool lifting = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                // At 60 frames per second 5/6 of the speed is left after each frame, about a third
                // after six, so a finger that pauses before lifting flings only weakly.
                if (c.dragging && !lifting) sv->velocity *= 1 - velocity_blend(dt);
                break;
            }
            // A touch on the list itself has no threshold: its first move starts the drag.
            if (!c.dragging) {
                c.dragging = true;
                start_drag(*sv);
            }
            drag_scroll(w, *sv, move / canvas_scale(w), dt);
            break;
        }
        case Kind::Input:
        case Kind::Blocker:
            break;
    }
}

// Desktop keys and controller buttons bound to buttons act like a finger on the button.
void UISystem::step_keys(World& w) {
    Input& in = w.input();
    if (in.keys_down.empty() && in.keys_up.empty() && in.pads_down.empty() && in.pads_up.empty())
        return;
    // Gathered first and handled after the walk, so that handlers do not change the object tree
    // while it is being walked.
    std::vector<Button*> buttons;
    w.walk([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return false;
        for (auto* b : o.get_all<Button>())
            if ((!b->key.empty() || !b->pad.empty()) && b->enabled()) buttons.push_back(b);
        return true;
    });
    for (auto* b : buttons) {
        // While a button holds the d-pad focus, "a" is its click.
        bool pad = !b->pad.empty() && !(b->pad == "a" && pad_focus());
        bool down = (!b->key.empty() && in.key_down(b->key)) || (pad && in.pad_down(b->pad));
        bool up = (!b->key.empty() && in.key_up(b->key)) || (pad && in.pad_up(b->pad));
        // Down is handled before up, so a key that goes down and up within one frame still makes a
        // press and a click.
        if (down && b->interactable && !b->pressed) b->press();
        if (up && b->pressed) {
            b->release();
            b->click();
        }
    }
}

Button* UISystem::pad_focus() const {
    return dynamic_cast<Button*>(pad_focus_.get());
}

// If the focus moves while "a" is held, the old button is released without a click, and clearing
// pad_focus_pressed_ makes the later "a" up do nothing. A press made by a finger or a key is left
// alone.
void UISystem::set_pad_focus(Button* b) {
    if (Button* old = pad_focus(); old && old != b) {
        old->focused = false;
        if (pad_focus_pressed_ && old->pressed) old->release();
    }
    pad_focus_pressed_ = false;
    pad_focus_.reset();
    if (!b) return;
    b->focused = true;
    pad_focus_ = b->ref<Component>();
}

std::vector<Button*> UISystem::focusable_buttons(World& w) const {
    struct Entry {
        Button* b;
        Vec2 c;
    };
    std::vector<Entry> found;
    w.walk([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return false;
        auto* b = o.get<Button>();
        Rect r;
        // Buttons with a pad binding of their own are left out, as that binding already reaches
        // them.
        if (!b || !b->enabled() || !b->interactable || !b->pad.empty() || !element_rect(o, r))
            return true;
        Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
        // Seen on top at its centre: not under a panel that covers it.
        GameObject* hit = ui_hit_test(w, canvas_to_screen(w, c));
        // The hit may be a label or picture inside the button, so the search climbs to it. Another
        // button met on the way ends the climb: that one would take the touch.
        for (GameObject* h = hit; h; h = h->parent()) {
            if (h == &o) {
                found.push_back({b, c});
                break;
            }
            if (h->get<Button>()) break;
        }
        return true;
    });
    // Screen order: rows from the top (canvas y is up), then left to right.
    std::stable_sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (std::abs(a.c.y - b.c.y) > 1) return a.c.y > b.c.y;
        return a.c.x < b.c.x;
    });
    std::vector<Button*> out;
    for (auto& e : found) out.push_back(e.b);
    return out;
}

// The d-pad moves a focus between the buttons on screen and "a" clicks the focused one.
void UISystem::step_pad_focus(World& w) {
    Input& in = w.input();
    // Read and cleared at once, so a claim holds for one step and must be made again each frame.
    // It blocks the directions only; "a" still works.
    bool claimed = in.pad_directions_claimed;
    in.pad_directions_claimed = false;
    Button* focus = pad_focus();
    if (!focus && pad_focus_) set_pad_focus(nullptr);  // its object is gone
    // Skips the walk and its hit tests while the controller is idle. With a focus they run every
    // frame, to notice when the focused button gets hidden or covered.
    if (in.pads_down.empty() && in.pads_up.empty() && !focus) return;

    std::vector<Button*> candidates = focusable_buttons(w);
    if (focus && std::find(candidates.begin(), candidates.end(), focus) == candidates.end()) {
        set_pad_focus(nullptr);  // hidden or covered
        focus = nullptr;
    }
    // A press bound to a button on screen belongs to that button.
    auto bound = [&](const std::string& name) {
        bool any = false;
        w.walk([&](GameObject& o) {
            if (!o.active_in_hierarchy() || any) return false;
            for (auto* b : o.get_all<Button>())
                if (b->enabled() && b->pad == name) any = true;
            return !any;
        });
        return any;
    };

    static const std::pair<const char*, Vec2> kDirections[] = {
        {"dpup", {0, 1}}, {"dpdown", {0, -1}}, {"dpleft", {-1, 0}}, {"dpright", {1, 0}}};
    for (const auto& [name, dir] : kDirections) {
        if (claimed || !in.pad_down(name) || bound(name) || candidates.empty()) continue;
        // Without a focus, the first direction pressed only shows it, on the first button in
        // screen order.
        if (!focus) {
            focus = candidates.front();
            set_pad_focus(focus);
            continue;
        }
        Rect fr;
        element_rect(focus->object(), fr);
        Vec2 from{fr.x + fr.w / 2, fr.y + fr.h / 2};
        Button* best = nullptr;
        float best_cost = 0;
        for (Button* b : candidates) {
            if (b == focus) continue;
            Rect r;
            element_rect(b->object(), r);
            Vec2 d = Vec2{r.x + r.w / 2, r.y + r.h / 2} - from;
            // The offset is split into the part along the pressed direction and the part across
            // it. Buttons level with the focus or behind it are dropped.
            float along = d.x * dir.x + d.y * dir.y;
            if (along <= 1) continue;
            float across = std::abs(d.x * dir.y - d.y * dir.x);
            // Sideways distance counts double: pressing right, a button at (100, 0) costs 100 and
            // one at (60, 30) costs 60 + 2 * 30 = 120, so the straight one wins though the other
            // is nearer. On a tie the earlier one in screen order stays.
            float cost = along + 2 * across;
            if (!best || cost < best_cost) best = b, best_cost = cost;
        }
        // With nothing in that direction the focus stays where it is; it does not wrap around.
        if (best) set_pad_focus(focus = best);
    }

    if (!focus) return;
    // A button already held by a finger or a key is not taken over, and "a" up then does not click
    // it.
    if (in.pad_down("a") && !focus->pressed) {
        focus->press();
        pad_focus_pressed_ = true;
    }
    if (in.pad_up("a") && pad_focus_pressed_) {
        pad_focus_pressed_ = false;
        if (focus->pressed) focus->release();
        // The click may load a scene, which drops the focus.
        focus->click();
    }
}

// A null `t` means the touch vanished or its id was reused: the button is released or the drag
// ended, but nothing is clicked.
void UISystem::finish(World& w, Capture& c, const Touch* t) {
    switch (c.kind) {
        case Kind::Button: {
            auto* b = dynamic_cast<Button*>(c.widget.get());
            if (!b || !b->pressed) break;
            b->release();
            // The release must land on the button (or its children) with nothing over it.
            bool clicked = t && t->phase == TouchPhase::Ended && b->active_and_enabled() &&
                           is_self_or_below(ui_hit_test(w, t->position), b->object());
            if (clicked) b->click();
            break;
        }
        case Kind::Scroll: {
            auto* sv = dynamic_cast<ScrollView*>(c.widget.get());
            if (sv && c.dragging) end_drag(*sv);
            break;
        }
        case Kind::Slider:
        case Kind::Input:
        case Kind::Blocker:
            break;
    }
}

namespace {

// Null when the content is gone or has no RectTransform, so callers must check.
RectTransform* content_of(ScrollView& sv) {
    GameObject* o = sv.content.get();
    return o ? o->get<RectTransform>() : nullptr;
}

// How far the content's edge must move so it covers the view along one axis (content smaller
// than the view sits at the start: left, or top).
float clamp_axis(float cmin, float csize, float vmin, float vsize, bool start_is_min) {
    // Returns a shift, not a position. For a view from 0 to 100, content of size 300 may start
    // between -200 and 0, so a start of 20 gives -20. Content of size 40 goes to 0 on the
    // horizontal axis and to 60, the top, on the vertical one. Short content needs its own branch,
    // since the bounds given to std::clamp would be reversed.
    if (csize <= vsize) return (start_is_min ? vmin : vmin + vsize - csize) - cmin;
    return std::clamp(cmin, vmin + vsize - csize, vmin) - cmin;
}

// Moves the content by delta (canvas units) along the view's axes, clamped; returns the move
// made.
Vec2 move_content(ScrollView& sv, Vec2 delta) {
    RectTransform* rt = content_of(sv);
    if (!rt) return {};
    if (!sv.horizontal) delta.x = 0;
    if (!sv.vertical) delta.y = 0;
    Vec2 before = rt->anchored_position;
    // Moved first and corrected after, because canvas_rect must already include the delta when the
    // overshoot is measured.
    rt->anchored_position += delta;
    Rect view;
    if (sv.clamped && element_rect(sv.object(), view)) {
        Rect c = rt->canvas_rect();
        Vec2 shift;
        if (sv.horizontal) shift.x = clamp_axis(c.x, c.w, view.x, view.w, true);
        if (sv.vertical) shift.y = clamp_axis(c.y, c.h, view.y, view.h, false);
        rt->anchored_position += shift;
    }
    return rt->anchored_position - before;
}

}  // namespace

void UISystem::start_drag(ScrollView& sv) {
    sv.dragging = true;
    sv.velocity = {};
    // Otherwise step_inertia would keep a stale entry for a list the finger now moves.
    std::erase_if(coasting_, [&](const Ref<Component>& r) { return r.get() == &sv; });
    // Listeners get the position before the first move, as callers run this ahead of drag_scroll.
    Vec2 at = content_of(sv) ? content_of(sv)->anchored_position : Vec2{};
    // A copy, so a listener may add or remove listeners during the loop.
    auto listeners = sv.drag_begin_listeners;
    for (auto& l : listeners)
        if (l) l(at);
}

void UISystem::drag_scroll(World&, ScrollView& sv, Vec2 delta, float dt) {
    if (!content_of(sv)) {
        log::content_warning("scroll view content", sv.object().path());
        return;
    }
    Vec2 moved = move_content(sv, delta);
    // Smoothed over a few frames, so one uneven touch sample does not decide the fling.
    if (dt > 0) {
        // Uses the move made, not the one asked for, so pushing against an edge wears the speed
        // down. From rest, 10 units in 1/60 s is a sample of 600 units per second, of which 1/6 is
        // taken: 100.
        float k = velocity_blend(dt);
        sv.velocity = sv.velocity * (1 - k) + (moved / dt) * k;
    }
    auto listeners = sv.drag_listeners;
    for (auto& l : listeners)
        if (l) l(moved);
}

void UISystem::end_drag(ScrollView& sv) {
    sv.dragging = false;
    if (!sv.inertia) sv.velocity = {};
    // Slower releases stop dead. Flag, speed and coasting entry are settled before the listeners
    // run, and these receive the final speed, zero if the list will not coast.
    if (sv.velocity.length() >= min_scroll_speed)
        coasting_.push_back(sv.ref<Component>());
    else
        sv.velocity = {};
    Vec2 v = sv.velocity;
    auto listeners = sv.drag_end_listeners;
    for (auto& l : listeners)
        if (l) l(v);
}

void UISystem::step_inertia(World&, float dt) {
    if (dt <= 0) return;
    // move_content calls no listeners, so nothing alters coasting_ while erase_if goes through it.
    std::erase_if(coasting_, [&](const Ref<Component>& r) {
        auto* sv = dynamic_cast<ScrollView*>(r.get());
        if (!sv || sv->dragging || !sv->active_and_enabled()) return true;
        // deceleration_rate is the share of speed kept over a whole second. Raising it to dt makes
        // this independent of the frame rate: 0.1 leaves a tenth after one second at 30 or at 60
        // frames.
        float keep = std::pow(clamp01(sv->deceleration_rate), dt);
        sv->velocity *= keep;
        Vec2 want = sv->velocity * dt;
        Vec2 moved = move_content(*sv, want);
        // Against an edge the content stops on that axis.
        if (std::abs(moved.x - want.x) > 1e-4f) sv->velocity.x = 0;
        if (std::abs(moved.y - want.y) > 1e-4f) sv->velocity.y = 0;
        if (sv->velocity.length() < min_scroll_speed) {
            sv->velocity = {};
            return true;
        }
        return false;
    });
}

void UISystem::type_into_focus(World& w) {
    InputField* f = focused_field();
    if (!f) return;
    // A field that was hidden or disabled loses the focus, and this frame's typing is dropped.
    if (!f->active_and_enabled()) {
        focus(nullptr);
        return;
    }
    Input& in = w.input();
    // Deletions go first, so a frame carrying both never erases the text it has just typed.
    // Running after the touches, this also types into a field tapped in the same frame.
    for (int i = 0; i < in.backspaces; ++i) f->backspace();
    f->insert(in.text_input);
}

// --- registration ---

void register_ui_types(Registry& r) {
    // Each name is checked on its own, so a repeated call does nothing and a type already
    // registered under a name is kept.
    if (!r.find("Image")) r.add<Image>("Image");
    if (!r.find("Text")) r.add<Text>("Text");
    if (!r.find("Button")) r.add<Button>("Button");
    if (!r.find("Slider")) r.add<Slider>("Slider");
    if (!r.find("ScrollView")) r.add<ScrollView>("ScrollView");
    if (!r.find("InputField")) r.add<InputField>("InputField");
}

void install_ui_systems(World& w) {
    if (!w.system<UISystem>()) w.add_system(std::make_unique<UISystem>());
}

}  // namespace zl
