/*
 * Turns reported events into the state that game code reads during one frame. The reporting
 * methods tell the observer first and then update the held state and the edges, meaning what went
 * down or up in this frame. begin_frame clears the edges and keeps what is held, so it must run
 * before the new frame's events are reported. A replay goes through apply into the same methods,
 * so it changes the state the same way and is heard by an observer too. The first entry of touches
 * drives the pointer fields.
 */
#include "engine/core/input.hpp"

#include <algorithm>

namespace zl {

std::vector<Touch> Input::world_touches() const {
    std::vector<Touch> out;
    for (auto& t : touches)
        if (!t.over_ui) out.push_back(t);
    return out;
}

void Input::touch_begin(int64_t id, Vec2 p) {
    tell(InputEvent::Kind::TouchBegin, id, p);
    // A finger that never reported its lift is replaced, not doubled.
    std::erase_if(touches, [id](const Touch& t) { return t.id == id; });
    Touch t;
    t.id = id;
    t.phase = TouchPhase::Began;
    t.position = p;
    touches.push_back(t);
    // Only a touch that is alone in the list becomes the pointer; a second finger leaves the
    // pointer fields as they are.
    if (touches.size() == 1) {
        pointer_down = pointer_held = true;
        pointer_position = p;
    }
}

void Input::touch_move(int64_t id, Vec2 p) {
    tell(InputEvent::Kind::TouchMove, id, p);
    for (auto& t : touches)
        if (t.id == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
            // Several moves in one frame add up: from x 10 to 14 and then to 20 gives a delta of
            // 10.
            t.delta += p - t.position;
            t.position = p;
            // Began is kept through moves in the same frame, so that readers do not miss the start
            // of the touch.
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        }
    if (!touches.empty() && touches.front().id == id) pointer_position = p;
}

void Input::touch_end(int64_t id, bool canceled) {
    tell(canceled ? InputEvent::Kind::TouchCancel : InputEvent::Kind::TouchEnd, id);
    for (auto& t : touches) {
        if (t.id != id) continue;
        // A lift in the touch's first frame is only noted. begin_frame turns it into the end
        // phase, and the early return keeps pointer_held set until then.
        if (t.phase == TouchPhase::Began) {
            t.end_pending = true;
            t.end_canceled = canceled;
            return;
        }
        t.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    }
    if (!touches.empty() && touches.front().id == id) {
        pointer_held = false;
        pointer_up = true;
    }
}

void Input::pad_press(const std::string& b) {
    // A repeat for a button already held is dropped before the observer hears it, so it makes
    // neither an event nor a new pads_down edge.
    if (pads_held.count(b)) return;
    tell(InputEvent::Kind::PadDown, 0, {}, 0, b);
    if (pads_held.insert(b).second) pads_down.insert(b);
}

void Input::pad_release(const std::string& b) {
    // A release without a press before it is ignored, which keeps presses and releases paired.
    if (!pads_held.count(b)) return;
    tell(InputEvent::Kind::PadUp, 0, {}, 0, b);
    if (pads_held.erase(b) > 0) pads_up.insert(b);
}

void Input::tell(InputEvent::Kind kind, int64_t id, Vec2 pos, float value,
                 const std::string& name) {
    if (!observer) return;
    InputEvent e;
    e.kind = kind;
    e.id = id;
    e.pos = pos;
    e.value = value;
    e.name = name;
    observer->input_event(e);
}

// Unlike pad buttons, keys are not checked against the held set: a repeated report is passed on
// and sets keys_down again.
void Input::key_press(const std::string& k) {
    tell(InputEvent::Kind::KeyDown, 0, {}, 0, k);
    keys_held.insert(k);
    keys_down.insert(k);
}

void Input::key_release(const std::string& k) {
    tell(InputEvent::Kind::KeyUp, 0, {}, 0, k);
    keys_held.erase(k);
    keys_up.insert(k);
}

void Input::press_back() {
    tell(InputEvent::Kind::Back);
    back_pressed = true;
}

void Input::add_scroll(float amount) {
    tell(InputEvent::Kind::Scroll, 0, {}, amount);
    scroll += amount;
}

void Input::type_text(const std::string& utf8) {
    tell(InputEvent::Kind::Text, 0, {}, 0, utf8);
    text_input += utf8;
}

void Input::erase(int presses) {
    tell(InputEvent::Kind::Erase, presses);
    backspaces += presses;
}

void Input::to_background() {
    tell(InputEvent::Kind::Background);
    went_to_background = true;
}

void Input::set_screen_size(Vec2 px) {
    // An unchanged size returns before the observer is told, so repeated calls add no events.
    if (px.x == screen_size.x && px.y == screen_size.y) return;
    tell(InputEvent::Kind::Screen, 0, px);
    screen_size = px;
}

void Input::set_pads_connected(int n) {
    if (n == pads_connected) return;
    tell(InputEvent::Kind::Pads, n);
    pads_connected = n;
}

void Input::apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::TouchBegin:
            touch_begin(e.id, e.pos);
            break;
        case K::TouchMove:
            touch_move(e.id, e.pos);
            break;
        case K::TouchEnd:
            touch_end(e.id, false);
            break;
        case K::TouchCancel:
            touch_end(e.id, true);
            break;
        case K::KeyDown:
            key_press(e.name);
            break;
        case K::KeyUp:
            key_release(e.name);
            break;
        case K::PadDown:
            pad_press(e.name);
            break;
        case K::PadUp:
            pad_release(e.name);
            break;
        case K::Pads:
            // The id field carries a count for Pads and Erase, hence the narrowing from 64 bits
            // back to int.
            set_pads_connected(int(e.id));
            break;
        case K::Back:
            press_back();
            break;
        case K::Scroll:
            add_scroll(e.value);
            break;
        case K::Text:
            type_text(e.name);
            break;
        case K::Erase:
            erase(int(e.id));
            break;
        case K::Background:
            to_background();
            break;
        case K::Screen:
            set_screen_size(e.pos);
            break;
        case K::Button:
            break;
    }
}

void Input::begin_frame() {
    // Ended touches are gone; the others become stationary until they move.
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    pointer_down = pointer_up = false;
    // Runs after the removal above, because a touch that a pending end finishes here has to stay
    // listed for this frame, or no reader would see it end.
    for (size_t i = 0; i < touches.size(); ++i) {
        Touch& t = touches[i];
        t.delta = {};
        if (t.end_pending) {
            t.end_pending = false;
            t.phase = t.end_canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            // Index 0 is the pointer's touch. Its delayed lift raises pointer_up, so the pointer
            // edges have to be cleared before this loop and not after it.
            if (i == 0) {
                pointer_held = false;
                pointer_up = true;
            }
        } else {
            t.phase = TouchPhase::Stationary;
        }
    }
    back_pressed = false;
    went_to_background = false;
    scroll = 0;
    keys_down.clear();
    text_input.clear();
    backspaces = 0;
    keys_up.clear();
    pads_down.clear();
    pads_up.clear();
}

}  // namespace zl
