#include "engine/core/input.hpp"

#include <algorithm>

namespace zl {

std::vector<Touch> Input::world_touches() const {
    std::vector<Touch> out;
    for (auto& t : touches)
        if (!t.over_ui) out.push_back(t);
    return out;
}

void Input::begin_frame() {
    // Ended touches are gone; the others become stationary until they move.
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.delta = {};
    }
    pointer_down = pointer_up = false;
    back_pressed = false;
    scroll = 0;
    keys_down.clear();
    text_input.clear();
    backspaces = 0;
    keys_up.clear();
}

}  // namespace zl
