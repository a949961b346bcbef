/*
 * Turns SDL events into calls on Input. handle() sorts them by type: mouse and finger events
 * become touches in drawable pixels, keys pass on by name, and controller buttons and sticks first
 * change their controller's entry in pads_, after which sync_pads() brings Input to the union of
 * all entries. Positions are scaled with the sizes last given to set_sizes(), so it has to be
 * called again when the window changes.
 */
#include "engine/platform/sdl_input.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace zl {

void SdlInput::close_pads() {
    for (auto& [id, p] : pads_)
        if (p.handle) SDL_GameControllerClose(p.handle);
    pads_.clear();
}

// SDL gives a device index when a controller appears but an instance id in its later events, so
// the pad is stored under the instance id.
void SdlInput::pad_added(int device_index, Input& in) {
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) {
        log::warn("controller {}: {}", device_index, SDL_GetError());
        return;
    }
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (pads_.count(id)) {  // SDL reports a controller present at start twice
        // The second open only added a reference to the same controller; this gives it back.
        SDL_GameControllerClose(c);
        return;
    }
    pads_[id].handle = c;
    const char* name = SDL_GameControllerName(c);
    log::info("controller connected: {}", name ? name : "unnamed");
    in.set_pads_connected(int(pads_.size()));
}

void SdlInput::adopt_pad(SDL_JoystickID id, Input& in) {
    // No handle is stored, so close_pads() and pad_removed() leave closing to whoever opened it;
    // an id already known keeps its entry.
    pads_.try_emplace(id);
    in.set_pads_connected(int(pads_.size()));
}

void SdlInput::pad_removed(SDL_JoystickID id, Input& in) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    if (it->second.handle) SDL_GameControllerClose(it->second.handle);
    pads_.erase(it);
    log::info("controller disconnected");
    in.set_pads_connected(int(pads_.size()));
    sync_pads(in);  // what it held is let go
}

// Each direction is tested on its own, by the travel along it. On the x axis 0.6 presses dpright,
// 0.4 keeps it and 0.2 lets it go; a jump from there to -0.6 presses dpleft, and would drop a held
// dpright in the same call.
void SdlInput::stick(Pad& p, SDL_GameControllerAxis axis, float v) {
    // SDL's y axis points down: a stick pushed up is negative.
    const char* neg = axis == SDL_CONTROLLER_AXIS_LEFTX ? "dpleft" : "dpup";
    const char* pos = axis == SDL_CONTROLLER_AXIS_LEFTX ? "dpright" : "dpdown";
    for (auto [name, along] : {std::pair{neg, -v}, std::pair{pos, v}}) {
        bool held = p.stick.count(name) > 0;
        if (!held && along >= kStickPress) p.stick.insert(name);
        if (held && along < kStickRelease) p.stick.erase(name);
    }
}

// A button held on two controllers stays held until both let go, because only names missing from
// every pad are released.
void SdlInput::sync_pads(Input& in) const {
    std::set<std::string> now;
    for (auto& [id, p] : pads_) {
        now.insert(p.buttons.begin(), p.buttons.end());
        now.insert(p.stick.begin(), p.stick.end());
    }
    // Collected first, so that pads_held is not being walked while pad_release() is called.
    std::vector<std::string> gone;
    for (auto& b : in.pads_held)
        if (!now.count(b)) gone.push_back(b);
    for (auto& b : gone) in.pad_release(b);
    for (auto& b : now) in.pad_press(b);
}

void SdlInput::set_sizes(Vec2 window_points, Vec2 drawable_px) {
    window_ = window_points;
    drawable_ = drawable_px;
}

// With a 1280x720 window and a 2560x1440 drawable, the mouse at (100, 50) lands on (200, 1340). A
// window side of zero scales by 1.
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
            // SDL also makes mouse events out of touches; taking them too would count one finger
            // as two touches.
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
            // A release whose press was not taken has no touch to end.
            if (!mouse_down_) break;
            mouse_down_ = false;
            // touch_end() takes no position, so the touch is first moved to where the button came
            // up.
            in.touch_move(kMouseTouchId, mouse_to_screen(float(e.button.x), float(e.button.y)));
            in.touch_end(kMouseTouchId, false);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The reverse case: touches SDL makes out of the mouse.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Finger coordinates are 0..1 of the window, y down.
            Vec2 p{e.tfinger.x * drawable_.x, (1 - e.tfinger.y) * drawable_.y};
            // Clearing the top bit keeps the id from being negative, so no finger can share the
            // mouse's -1.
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
            if (k == SDLK_BACKSPACE) in.erase(1);
            if (e.key.repeat) break;
            if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) in.press_back();
            std::string name = SDL_GetKeyName(k);
            if (name.empty()) break;
            in.key_press(name);
            break;
        }
        case SDL_KEYUP: {
            std::string name = SDL_GetKeyName(e.key.keysym.sym);
            if (name.empty()) break;
            in.key_release(name);
            break;
        }
        case SDL_APP_WILLENTERBACKGROUND:
            in.to_background();
            break;
        case SDL_CONTROLLERDEVICEADDED:
            pad_added(e.cdevice.which, in);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            pad_removed(e.cdevice.which, in);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = pads_.find(e.cbutton.which);
            if (it == pads_.end()) break;
            const char* name =
                SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
            if (!name) break;
            if (e.type == SDL_CONTROLLERBUTTONDOWN)
                it->second.buttons.insert(name);
            else
                it->second.buttons.erase(name);
            // B is the device's back key, as Escape is on the keyboard.
            if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_B)
                in.press_back();
            sync_pads(in);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = pads_.find(e.caxis.which);
            if (it == pads_.end()) break;
            // Only the left stick steers; the right stick and the triggers are passed over.
            if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX &&
                e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY)
                break;
            // The raw value runs from -32768 to 32767, so full travel to the negative side divides
            // to just under -1 and is clamped.
            stick(it->second, SDL_GameControllerAxis(e.caxis.axis),
                  std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f));
            sync_pads(in);
            break;
        }
        case SDL_MOUSEWHEEL:
            in.add_scroll(e.wheel.preciseY);
            break;
        case SDL_TEXTINPUT:
            in.type_text(e.text.text);
            break;
        default:
            break;
    }
    return false;
}

}  // namespace zl
