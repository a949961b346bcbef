#pragma once
// UI widgets. Drawing and touch routing live in the UI system; these hold the state scene data
// sets and behaviours change.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace zl {

enum class FillMethod { Horizontal, Vertical, Radial360 };
template <>
struct EnumNames<FillMethod> {
    static constexpr std::pair<FillMethod, const char*> names[] = {
        {FillMethod::Horizontal, "horizontal"},
        {FillMethod::Vertical, "vertical"},
        {FillMethod::Radial360, "radial"}};
};

enum class TextAlign { Left, Center, Right };
template <>
struct EnumNames<TextAlign> {
    static constexpr std::pair<TextAlign, const char*> names[] = {
        {TextAlign::Left, "left"}, {TextAlign::Center, "center"}, {TextAlign::Right, "right"}};
};

// How a picture fills an element whose shape differs from the picture's: stretched to it, or
// scaled to cover it with its shape kept and the overflow cut off (a backdrop on a 4:3 tablet).
enum class ImageFit { Stretch, Cover };
template <>
struct EnumNames<ImageFit> {
    static constexpr std::pair<ImageFit, const char*> names[] = {{ImageFit::Stretch, "stretch"},
                                                                 {ImageFit::Cover, "cover"}};
};

class Image : public Component {
  public:
    std::string sprite;  // empty: a plain rectangle in the colour
    ImageFit fit = ImageFit::Stretch;
    // With "cover": the point of the picture that stays in place, (0, 0) its bottom-left corner,
    // (0.5, 0.5) its centre, so (0, 0.5) keeps the left side and cuts the right.
    Vec2 cover_keep{0.5f, 0.5f};
    Color color;
    bool filled = false;  // fill_amount applies only to filled images
    FillMethod fill_method = FillMethod::Horizontal;
    float fill_amount = 1;
    bool raycast_target = true;  // takes touches (blocks the world under it)
    static void describe(Describe<Image>& d);
};

// The part of a picture's source rectangle (texture pixels, y down) drawn into an element of
// the given size when it covers it: the whole picture when the shapes match, else a band cut
// about `keep` (y up, as anchors are).
Rect cover_source(const Rect& src, float dest_w, float dest_h, Vec2 keep);

class Text : public Component {
  public:
    std::string text;
    std::string font = "Vazirmatn";
    float font_size = 36;  // canvas pixels
    Color color{0.1f, 0.1f, 0.1f, 1};
    TextAlign align = TextAlign::Center;
    bool bold = false;
    bool raycast_target = false;
    // Sets the text and records it for tests.
    void set_text(const std::string& t);
    static void describe(Describe<Text>& d);
};

// A button press calls handlers bound in scene data: a component on an object and a named
// handler with an optional argument.
struct Binding {
    Ref<GameObject> target;
    std::string component;
    std::string handler;
    json arg;  // null, number, string
    // Set once a call has logged that the binding is broken, so a tapped-on bad button logs once.
    mutable bool reported = false;
    static void describe(RecordDescribe<Binding>& d) {
        d.field("target", &Binding::target)
            .field("component", &Binding::component)
            .field("handler", &Binding::handler)
            .field("arg", &Binding::arg);
    }
};
// Calls a binding; logs (once per binding) when its target, component or handler is missing.
// The argument goes over as JSON says: null as none, an integer as int, another number as
// float, a string as string.
void call_binding(const Binding& b);
// The handler argument a binding's JSON value stands for.
HandlerArg binding_arg(const json& arg);
// Why a binding cannot call its handler ("" when it can). Used at load and on a failed call.
std::string binding_problem(const Binding& b, std::string* json_key = nullptr);

class Button : public Component {
  public:
    bool interactable = true;
    std::vector<Binding> on_click;
    std::vector<Binding> on_press, on_release;  // pointer down on it, and up again
    // A desktop key (SDL key name, e.g. "B") that works the button like a finger: key down
    // presses it, key up releases and clicks it.
    std::string key;
    // A game controller button (SDL's name, e.g. "a", "leftshoulder", "dpleft") that works it
    // the same way. A button with none can take the d-pad focus instead.
    std::string pad;
    Color pressed_color{0.78f, 0.78f, 0.78f, 1};
    bool pressed = false;  // held down right now
    bool focused = false;  // has the d-pad focus: drawn with a highlight, "a" clicks it
    // Listeners added by behaviours at run time.
    std::vector<std::function<void()>> click_listeners, press_listeners, release_listeners;
    void click();    // what a full press and release on the button does
    void press();    // the pointer went down on it: on_press, then press listeners
    void release();  // the pointer came up (anywhere): on_release, then release listeners
    void validate(const ReadContext& ctx, const std::string& json_path) const override;
    static void describe(Describe<Button>& d);
};

// How a driver standing in for the player (the autopilot) works a button without a finger.
enum class ButtonUse { Click, Press, Release };
// Does it, after telling the world's input observer (a recording keeps it for its replay).
void use_button(Button& b, ButtonUse how);
const char* button_use_name(ButtonUse how);

class Slider : public Component {
  public:
    float min_value = 0, max_value = 1, value = 0;
    bool interactable = true;
    std::vector<std::function<void(float)>> changed_listeners;
    // Clamps into [min_value, max_value]; listeners hear only a change.
    void set_value(float v);
    // Where the value sits between min and max, 0..1.
    float normalized_value() const;
    static void describe(Describe<Slider>& d);
};

class ScrollView : public Component {
  public:
    Ref<GameObject> content;  // the moving child with a RectTransform
    bool horizontal = true, vertical = false;
    bool inertia = true;
    float deceleration_rate = 0.135f;  // share of the speed kept after one second
    bool clamped = true;
    Vec2 velocity;  // canvas units per second, while coasting or dragging
    bool dragging = false;
    // Begin hears the content's anchored position, drag the move of this frame (canvas units),
    // end the speed the content leaves with (canvas units per second).
    std::vector<std::function<void(Vec2)>> drag_begin_listeners, drag_listeners, drag_end_listeners;
    static void describe(Describe<ScrollView>& d);
};

class InputField : public Component {
  public:
    std::string text;
    int character_limit = 0;  // in characters, not bytes; 0 means no limit
    bool focused = false;
    Ref<GameObject> text_component;  // the Text that shows it
    // Appends typed text, keeping within the limit.
    void insert(const std::string& utf8);
    void backspace();
    static void describe(Describe<InputField>& d);
};

}  // namespace zl
