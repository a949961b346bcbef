#include "engine/platform/sdl_input.hpp"

#include <algorithm>

namespace zl {

void SdlInput::set_sizes(Vec2 window_points, Vec2 drawable_px) {
    window_ = window_points;
    drawable_ = drawable_px;
}

Vec2 SdlInput::mouse_to_screen(float x, float y) const {
    float sx = window_.x > 0 ? drawable_.x / window_.x : 1;
    float sy = window_.y > 0 ? drawable_.y / window_.y : 1;
    return {x * sx, drawable_.y - y * sy};
}

void SdlInput::touch_begin(Input& in, int64_t id, Vec2 p) {
    // A finger that never reported its lift is replaced, not doubled.
    std::erase_if(in.touches, [id](const Touch& t) { return t.id == id; });
    Touch t;
    t.id = id;
    t.phase = TouchPhase::Began;
    t.position = p;
    in.touches.push_back(t);
    if (in.touches.size() == 1) {
        in.pointer_down = in.pointer_held = true;
        in.pointer_position = p;
    }
}

void SdlInput::touch_move(Input& in, int64_t id, Vec2 p) {
    for (auto& t : in.touches)
        if (t.id == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
            t.delta += p - t.position;
            t.position = p;
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        }
    if (!in.touches.empty() && in.touches.front().id == id) in.pointer_position = p;
}

void SdlInput::touch_end(Input& in, int64_t id, bool canceled) {
    for (auto& t : in.touches)
        if (t.id == id) t.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    if (!in.touches.empty() && in.touches.front().id == id) {
        in.pointer_held = false;
        in.pointer_up = true;
    }
}

bool SdlInput::handle(const SDL_Event& e, Input& in) {
    switch (e.type) {
        case SDL_QUIT:
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouse_down_ = true;
            touch_begin(in, kMouseTouchId, mouse_to_screen(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (mouse_down_)
                touch_move(in, kMouseTouchId,
                           mouse_to_screen(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (!mouse_down_) break;
            mouse_down_ = false;
            touch_move(in, kMouseTouchId, mouse_to_screen(float(e.button.x), float(e.button.y)));
            touch_end(in, kMouseTouchId, false);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Finger coordinates are 0..1 of the window, y down.
            Vec2 p{e.tfinger.x * drawable_.x, (1 - e.tfinger.y) * drawable_.y};
            int64_t id = int64_t(e.tfinger.fingerId & 0x7FFFFFFFFFFFFFFFll);
            if (e.type == SDL_FINGERDOWN)
                touch_begin(in, id, p);
            else if (e.type == SDL_FINGERMOTION)
                touch_move(in, id, p);
            else
                touch_end(in, id, false);
            break;
        }
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            // A held backspace keeps erasing; the back key acts once per press.
            if (k == SDLK_BACKSPACE) ++in.backspaces;
            if (e.key.repeat) break;
            if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) in.back_pressed = true;
            std::string name = SDL_GetKeyName(k);
            if (name.empty()) break;
            in.keys_held.insert(name);
            in.keys_down.insert(name);
            break;
        }
        case SDL_KEYUP: {
            std::string name = SDL_GetKeyName(e.key.keysym.sym);
            if (name.empty()) break;
            in.keys_held.erase(name);
            in.keys_up.insert(name);
            break;
        }
        case SDL_MOUSEWHEEL:
            in.scroll += e.wheel.preciseY;
            break;
        case SDL_TEXTINPUT:
            in.text_input += e.text.text;
            break;
        default:
            break;
    }
    return false;
}

}  // namespace zl
