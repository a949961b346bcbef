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
    // A finger that never reported its lift is replaced, not doubled.
    std::erase_if(touches, [id](const Touch& t) { return t.id == id; });
    Touch t;
    t.id = id;
    t.phase = TouchPhase::Began;
    t.position = p;
    touches.push_back(t);
    if (touches.size() == 1) {
        pointer_down = pointer_held = true;
        pointer_position = p;
    }
}

void Input::touch_move(int64_t id, Vec2 p) {
    for (auto& t : touches)
        if (t.id == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
            t.delta += p - t.position;
            t.position = p;
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        }
    if (!touches.empty() && touches.front().id == id) pointer_position = p;
}

void Input::touch_end(int64_t id, bool canceled) {
    for (auto& t : touches) {
        if (t.id != id) continue;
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
    if (pads_held.insert(b).second) pads_down.insert(b);
}

void Input::pad_release(const std::string& b) {
    if (pads_held.erase(b) > 0) pads_up.insert(b);
}

void Input::begin_frame() {
    // Ended touches are gone; the others become stationary until they move.
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    pointer_down = pointer_up = false;
    for (size_t i = 0; i < touches.size(); ++i) {
        Touch& t = touches[i];
        t.delta = {};
        if (t.end_pending) {
            t.end_pending = false;
            t.phase = t.end_canceled ? TouchPhase::Canceled : TouchPhase::Ended;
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
