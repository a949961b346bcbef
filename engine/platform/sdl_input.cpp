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

bool SdlInput::handle(const SDL_Event& e, Input& in) {
    switch (e.type) {
        case SDL_QUIT:
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouse_down_ = true;
            in.touch_begin(kMouseTouchId, mouse_to_screen(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (mouse_down_)
                in.touch_move(kMouseTouchId, mouse_to_screen(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (!mouse_down_) break;
            mouse_down_ = false;
            in.touch_move(kMouseTouchId, mouse_to_screen(float(e.button.x), float(e.button.y)));
            in.touch_end(kMouseTouchId, false);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Finger coordinates are 0..1 of the window, y down.
            Vec2 p{e.tfinger.x * drawable_.x, (1 - e.tfinger.y) * drawable_.y};
            int64_t id = int64_t(e.tfinger.fingerId & 0x7FFFFFFFFFFFFFFFll);
            if (e.type == SDL_FINGERDOWN)
                in.touch_begin(id, p);
            else if (e.type == SDL_FINGERMOTION)
                in.touch_move(id, p);
            else
                in.touch_end(id, false);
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
