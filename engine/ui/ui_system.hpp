#pragma once
// Touch routing for the UI. At frame start, before any behaviour runs, each new touch is tested
// against the canvases; a touch that lands on an element that takes touches is the UI's for its
// whole life (over_ui stays set on its Moved and Ended frames), so a press on a button never
// reaches the world as a swipe.
//
// Order on screen: canvases by sort_order (higher on top, equal ones in scene order), inside a
// canvas depth-first (a child over its parent, a later sibling over an earlier one). A touch goes
// to the nearest Button, Slider, ScrollView or InputField at or above the element it hit.
#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/world.hpp"

namespace zl {

class Registry;
class ScrollView;
class InputField;
class Button;

// Screen pixels per canvas unit on the current screen (canvas_scale_for, rect_transform.hpp).
float canvas_scale(World& w);
Vec2 screen_to_canvas(World& w, Vec2 screen_px);
Vec2 canvas_to_screen(World& w, Vec2 canvas);
// The element's rectangle in canvas units (a Canvas object covers the whole screen). False when
// the object has neither a RectTransform nor a Canvas.
bool element_rect(const GameObject& o, Rect& out);
// The topmost active element under a screen point that takes touches, or nullptr.
GameObject* ui_hit_test(World& w, Vec2 screen_px);

class UISystem : public System {
  public:
    // A finger on a button inside a scroll view that travels this far (screen pixels) becomes
    // a drag of the scroll view, and the button does not click.
    float drag_threshold_px = 12;
    // Inertia stops below this speed, canvas units per second.
    float min_scroll_speed = 1;

    void early_step(World& w) override;
    void scene_unloading(World& w) override;

    // The button holding the d-pad focus, or nullptr.
    Button* pad_focus() const;
    // Buttons the d-pad can focus, in screen order (top row first, left to right): interactable
    // buttons with no pad binding of their own that are seen on top at their centre.
    std::vector<Button*> focusable_buttons(World& w) const;
    // Gives the d-pad focus to a button (nullptr: to none).
    void set_pad_focus(Button* b);

    InputField* focused_field() const;
    void focus(InputField* f);

  private:
    enum class Kind { Blocker, Button, Slider, Scroll, Input };
    struct Capture {
        int64_t id = 0;
        Kind kind = Kind::Blocker;
        Ref<Component> widget;
        Ref<Component> scroll_parent;  // a ScrollView above a button, for a drag hand-off
        Vec2 start, last;              // screen pixels
        bool dragging = false;
    };
    void begin(World& w, Touch& t);
    void route(World& w, Capture& c, const Touch& t, float dt);
    void finish(World& w, Capture& c, const Touch* t);
    void drag_scroll(World& w, ScrollView& sv, Vec2 delta_canvas, float dt);
    void start_drag(ScrollView& sv);
    void end_drag(ScrollView& sv);
    void step_keys(World& w);
    void step_pad_focus(World& w);
    void step_inertia(World& w, float dt);
    void type_into_focus(World& w);

    std::vector<Capture> captures_;
    std::vector<Ref<Component>> coasting_;  // scroll views moving on inertia
    Ref<Component> focused_;
    Ref<Component> pad_focus_;
    bool pad_focus_pressed_ = false;  // "a" went down on the focused button
};

// Registers Image, Text, Button, Slider, ScrollView and InputField (a second call does nothing).
void register_ui_types(Registry& r);
// Adds the UISystem to a world.
void install_ui_systems(World& w);

}  // namespace zl
