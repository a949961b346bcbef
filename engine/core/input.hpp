#pragma once
// The input of one frame, filled by the platform layer (SDL events) or by a test harness.
// Behaviours read it; the UI takes a touch first and marks it, so a press on a button is not a
// swipe.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace zl {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int64_t id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;         // screen pixels, origin bottom-left, y up
    Vec2 delta;            // movement since the last frame, pixels
    bool over_ui = false;  // began on a UI element that takes touches
    // Lifted in the frame it began (a quick click): it ends in the next frame, so every touch
    // is seen as Began in one frame before it is seen as Ended.
    bool end_pending = false;
    bool end_canceled = false;
};

// One thing the player did, as the game takes it in: what the platform layer (or a driver
// standing in for the player, such as the autopilot) reports through Input's methods. A recording
// keeps these with their frame number; a replay feeds them back in the same order.
struct InputEvent {
    enum class Kind {
        TouchBegin,   // id, pos
        TouchMove,    // id, pos
        TouchEnd,     // id
        TouchCancel,  // id
        KeyDown,      // name (SDL key name)
        KeyUp,        // name
        PadDown,      // name (SDL controller button name, or a stick's d-pad direction)
        PadUp,        // name
        Pads,         // id: controllers connected
        Back,         // the device back key
        Scroll,       // value
        Text,         // name: the UTF-8 typed
        Erase,        // id: backspace presses
        Background,   // the app is leaving the screen
        Screen,       // pos: the new screen size in pixels
        Button,       // name: "click", "press" or "release"; path: child indices from the scene
                      // root to the button's object; id: which Button on that object
    };
    Kind kind = Kind::Back;
    int64_t id = 0;
    Vec2 pos;
    float value = 0;
    std::string name;
    std::vector<int32_t> path;
};

// Hears every input event as it happens and the start of every frame (an input recording).
class InputObserver {
  public:
    virtual ~InputObserver() = default;
    virtual void input_event(const InputEvent& e) = 0;
    // World::frame is starting with this frame time, before its frame count moves on.
    virtual void frame_started(float /*real_dt_sec*/) {}
};

// Edges of the screen the layout keeps clear (a phone's display cutout), in pixels.
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

struct Input {
    // Touches of this frame; on desktop the mouse acts as the first touch.
    std::vector<Touch> touches;
    // World-facing touches: the ones that did not begin on a UI element.
    std::vector<Touch> world_touches() const;
    int touch_count() const { return int(touches.size()); }

    bool pointer_down = false;  // the primary pointer went down this frame
    bool pointer_held = false;  // the primary pointer is down
    bool pointer_up = false;
    Vec2 pointer_position;
    bool pointer_over_ui = false;

    bool back_pressed = false;        // the device back key (Escape on desktop), this frame
    bool went_to_background = false;  // the app is leaving the screen (a phone call, home key)
    float scroll = 0;                 // scroll-wheel axis this frame

    // The window's drawable size in pixels (the headless default is the game's 1280x720).
    Vec2 screen_size{1280, 720};
    // Set by the platform layer (zero on the desktop unless --safe-area asks otherwise): the
    // UI canvases lay out inside the screen less these.
    Insets safe_area;

    // Text typed this frame (UTF-8) and erase presses, for the focused text input.
    std::string text_input;
    int backspaces = 0;

    // Keys by SDL key name ("Up", "1", "B"...).
    std::set<std::string> keys_held, keys_down, keys_up;
    bool key(const std::string& k) const { return keys_held.count(k) > 0; }
    bool key_down(const std::string& k) const { return keys_down.count(k) > 0; }
    bool key_up(const std::string& k) const { return keys_up.count(k) > 0; }

    // Game controller buttons by SDL's names ("a", "b", "x", "y", "start", "leftshoulder",
    // "dpup", "dpdown", "dpleft", "dpright"...), held by any connected controller. The left
    // stick pushed past half way counts as the d-pad direction it points to.
    std::set<std::string> pads_held, pads_down, pads_up;
    bool pad(const std::string& b) const { return pads_held.count(b) > 0; }
    bool pad_down(const std::string& b) const { return pads_down.count(b) > 0; }
    bool pad_up(const std::string& b) const { return pads_up.count(b) > 0; }
    int pads_connected = 0;
    // A behaviour that steers with the d-pad this frame (a rider changing lanes) sets this in
    // its update; the UI then leaves the d-pad's next presses to it instead of moving the
    // button focus. The UI clears it once it has read it.
    bool pad_directions_claimed = false;
    void pad_press(const std::string& b);
    void pad_release(const std::string& b);

    // A finger (or the mouse) going down, moving, lifting: the platform layer and the test
    // harness both report touches through these, so they keep the pointer state alike.
    void touch_begin(int64_t id, Vec2 screen_pos);
    void touch_move(int64_t id, Vec2 screen_pos);
    void touch_end(int64_t id, bool canceled = false);

    // Keys (SDL names), the back key, the scroll wheel, typed text, erase presses, leaving the
    // screen, the screen's size, the controllers connected: as the platform layer reports them.
    void key_press(const std::string& k);
    void key_release(const std::string& k);
    void press_back();
    void add_scroll(float amount);
    void type_text(const std::string& utf8);
    void erase(int presses = 1);
    void to_background();
    void set_screen_size(Vec2 pixels);
    void set_pads_connected(int n);

    // Does what the event says (a replay); a Button event is not Input's and does nothing here.
    void apply(const InputEvent& e);

    // Sees every event reported through the methods above (nullptr: nobody listens).
    InputObserver* observer = nullptr;

    // Clears the per-frame edges; held state stays.
    void begin_frame();

  private:
    void tell(InputEvent::Kind kind, int64_t id = 0, Vec2 pos = {}, float value = 0,
              const std::string& name = {});
};

}  // namespace zl
