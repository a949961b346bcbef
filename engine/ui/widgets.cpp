/*
 * Gives the UI components their behaviour: the fields scene data can set, the picture part an
 * image shows, and what happens when a button, slider or input field is worked. A button runs its
 * scene bindings first and its run-time listeners after them, and a binding is resolved by name
 * again on every call, so it follows whatever its target holds at that moment. The same lookup
 * explains a broken binding, both when a button is validated and when a call fails. Listener lists
 * are copied before they run, so a listener may add or remove listeners without disturbing the
 * loop. Text typed into a field is stored there first and then pushed to the Text that displays
 * it.
 */
#include "engine/ui/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/text/utf8.hpp"

namespace zl {

void Image::describe(Describe<Image>& d) {
    d.field("sprite", &Image::sprite)
        .field("fit", &Image::fit)
        .field("cover_keep", &Image::cover_keep)
        .field("color", &Image::color)
        .field("filled", &Image::filled)
        .field("fill_method", &Image::fill_method)
        .field("fill_amount", &Image::fill_amount)
        .field("raycast_target", &Image::raycast_target);
}

// Keeps the full extent on one axis and cuts the other to the element's aspect. A 200x100 source
// in a square element gives a 100x100 part; keep.x 0.5 puts it at x = 50, keep.x 0 at the left
// edge.
Rect cover_source(const Rect& src, float dest_w, float dest_h, Vec2 keep) {
    // An empty size on either side has no usable aspect, so the whole source comes back and the
    // divisions below never see zero.
    if (src.w <= 0 || src.h <= 0 || dest_w <= 0 || dest_h <= 0) return src;
    keep.x = std::clamp(keep.x, 0.0f, 1.0f);
    keep.y = std::clamp(keep.y, 0.0f, 1.0f);
    Rect out = src;
    const float dest_aspect = dest_w / dest_h;
    if (dest_aspect > src.w / src.h) {
        // A wider element: whole width, a band of rows.
        out.h = src.w / dest_aspect;
        // keep.y counts up while source rows count down, hence 1 - keep.y. A 100x100 source in a
        // 2:1 element leaves 50 rows: keep.y 0 starts them at row 50, the bottom half, and keep.y
        // 1 at row 0.
        out.y = src.y + (src.h - out.h) * (1 - keep.y);
    } else {
        out.w = src.h * dest_aspect;
        out.x = src.x + (src.w - out.w) * keep.x;
    }
    return out;
}

void Text::set_text(const std::string& t) {
    text = t;
    World& w = world();
    // Each call is recorded, even when the text is the same as before; assigning the text field
    // directly leaves no record.
    w.recorder().texts.push_back({w.time().frame_count, object().name, t});
}

void Text::describe(Describe<Text>& d) {
    d.field("text", &Text::text)
        .field("font", &Text::font)
        .field("font_size", &Text::font_size)
        .field("color", &Text::color)
        .field("align", &Text::align)
        .field("bold", &Text::bold)
        .field("raycast_target", &Text::raycast_target);
}

// --- bindings ---

HandlerArg binding_arg(const json& arg) {
    // Integers go first because is_number is true for them too. Unsigned values are split off
    // since one beyond the int64 range would turn negative in the signed branch; 5000000000
    // becomes 2147483647.
    if (arg.is_number_integer()) {
        // Out-of-range integers saturate rather than wrap.
        if (arg.is_number_unsigned())
            return int(std::min<uint64_t>(arg.get<uint64_t>(), uint64_t(INT32_MAX)));
        return int(std::clamp<int64_t>(arg.get<int64_t>(), INT32_MIN, INT32_MAX));
    }
    if (arg.is_number()) return arg.get<float>();
    if (arg.is_string()) return arg.get<std::string>();
    // Null ends here, and so do booleans, arrays and objects: they are passed as no argument.
    return std::monostate{};
}

namespace {

// An integer fits a float handler and a whole float an int one (as scene fields read them);
// everything else must match. Handlers taking an object cannot be bound from data: a binding's
// argument is a plain value.
bool arg_fits(ArgKind handler, const json& arg) {
    switch (handler) {
        case ArgKind::None:
            return arg.is_null();
        case ArgKind::Int:
            // 3.0 fits an int handler, 3.5 does not.
            return arg.is_number_integer() ||
                   (arg.is_number_float() && std::floor(arg.get<double>()) == arg.get<double>());
        case ArgKind::Float:
            return arg.is_number();
        case ArgKind::String:
            return arg.is_string();
        case ArgKind::Object:
            return false;
    }
    return false;
}

}  // namespace

// Checks run in the order target, component, handler, argument, each needing the one before, and
// the first failure is returned. json_key is written only on failure, with the binding's field at
// fault.
std::string binding_problem(const Binding& b, std::string* json_key) {
    auto fail = [&](const char* key, std::string msg) {
        if (json_key) *json_key = key;
        return msg;
    };
    GameObject* target = b.target.get();
    if (!target) return fail("target", "binding has no target object");
    Component* c = target->get_by_type_name(b.component);
    if (!c)
        return fail("component", fmt::format("object \"{}\" has no component \"{}\"",
                                             target->path(), b.component));
    const HandlerInfo* h = c->type() ? c->type()->handler(b.handler) : nullptr;
    if (!h) return fail("handler", fmt::format("{} has no handler \"{}\"", b.component, b.handler));
    if (!arg_fits(h->arg, b.arg)) {
        std::string given = b.arg.is_null() ? "no argument" : describe_json(b.arg);
        return fail("arg", fmt::format("handler {}.{} takes {}, the binding passes {}", b.component,
                                       b.handler, arg_kind_name(h->arg), given));
    }
    return {};
}

void call_binding(const Binding& b) {
    GameObject* target = b.target.get();
    Component* c = target ? target->get_by_type_name(b.component) : nullptr;
    const HandlerInfo* h = c && c->type() ? c->type()->handler(b.handler) : nullptr;
    if (!h) {
        if (!b.reported) {
            b.reported = true;
            // The lookup is repeated through binding_problem only to word the message.
            log::error("button binding {}.{}: {}", b.component, b.handler, binding_problem(b));
        }
        return;
    }
    // An argument of the wrong kind was reported at load; the handler gets the converted value.
    std::string handler = b.handler;  // the handler may change the button's bindings
    // The handler may change the list that b lives in, so b must not be read after this call.
    Registry::call(*c, handler, binding_arg(b.arg));
}

// --- Button ---

void Button::click() {
    // Only click checks interactable; press and release run regardless, so a button disabled while
    // held still gets its release.
    if (!interactable) return;
    // By index: a handler may change the bindings. Destroying the button waits for the flush
    // point, so the button outlives its own click.
    auto listeners = click_listeners;
    // The size is read again on each turn, so bindings added by a handler run in this click too,
    // while listeners added meanwhile wait for the next one.
    for (size_t i = 0; i < on_click.size(); ++i) call_binding(on_click[i]);
    for (auto& l : listeners)
        if (l) l();
}

void Button::press() {
    // Set before the handlers run, so they already see the button as held; release clears it first
    // in the same way.
    pressed = true;
    auto listeners = press_listeners;
    for (size_t i = 0; i < on_press.size(); ++i) call_binding(on_press[i]);
    for (auto& l : listeners)
        if (l) l();
}

void Button::release() {
    pressed = false;
    auto listeners = release_listeners;
    for (size_t i = 0; i < on_release.size(); ++i) call_binding(on_release[i]);
    for (auto& l : listeners)
        if (l) l();
}

const char* button_use_name(ButtonUse how) {
    switch (how) {
        case ButtonUse::Click:
            return "click";
        case ButtonUse::Press:
            return "press";
        case ButtonUse::Release:
            return "release";
    }
    return "click";
}

void use_button(Button& b, ButtonUse how) {
    // The observer hears of it before the button acts, because handlers may change the scene that
    // the path and index are taken from.
    if (InputObserver* obs = b.world().input().observer) {
        InputEvent e;
        e.kind = InputEvent::Kind::Button;
        e.name = button_use_name(how);
        e.path = b.world().index_path(b.object());
        auto all = b.object().get_all<Button>();
        // The position among the object's Button components, which tells several buttons on one
        // object apart.
        e.id = std::find(all.begin(), all.end(), &b) - all.begin();
        obs->input_event(e);
    }
    switch (how) {
        case ButtonUse::Click:
            b.click();
            break;
        case ButtonUse::Press:
            b.press();
            break;
        case ButtonUse::Release:
            b.release();
            break;
    }
}

void Button::validate(const ReadContext& ctx, const std::string& json_path) const {
    auto check = [&](const std::vector<Binding>& list, const char* field) {
        for (size_t i = 0; i < list.size(); ++i) {
            std::string key;
            std::string problem = binding_problem(list[i], &key);
            // The path leads to the exact value, for example json_path followed by
            // /on_click/0/handler.
            if (!problem.empty())
                ctx.error(json_path + "/" + field + "/" + std::to_string(i) + "/" + key, problem);
        }
    };
    check(on_click, "on_click");
    check(on_press, "on_press");
    check(on_release, "on_release");
}

// The held and focus flags and the listener lists are left out: they are run-time state, not scene
// data.
void Button::describe(Describe<Button>& d) {
    d.field("interactable", &Button::interactable)
        .field("on_click", &Button::on_click)
        .field("on_press", &Button::on_press)
        .field("on_release", &Button::on_release)
        .field("key", &Button::key)
        .field("pad", &Button::pad)
        .field("pressed_color", &Button::pressed_color);
}

// --- Slider ---

void Slider::set_value(float v) {
    // The limits may be given in reverse: with min 10 and max 0, setting 15 stores 10.
    float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    // NaN would pass through the clamp and differ from any value, so it is turned into the lower
    // limit first.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (v == value) return;
    value = v;
    auto listeners = changed_listeners;
    for (auto& l : listeners)
        if (l) l(v);
}

float Slider::normalized_value() const {
    // The signed span keeps reversed limits working: min 10, max 0 and value 8 give -2 / -10 =
    // 0.2. The clamp covers a value set directly, outside set_value.
    float span = max_value - min_value;
    return span != 0 ? clamp01((value - min_value) / span) : 0.0f;
}

void Slider::describe(Describe<Slider>& d) {
    d.field("min_value", &Slider::min_value)
        .field("max_value", &Slider::max_value)
        .field("value", &Slider::value)
        .field("interactable", &Slider::interactable);
}

void ScrollView::describe(Describe<ScrollView>& d) {
    d.field("content", &ScrollView::content)
        .field("horizontal", &ScrollView::horizontal)
        .field("vertical", &ScrollView::vertical)
        .field("inertia", &ScrollView::inertia)
        .field("deceleration_rate", &ScrollView::deceleration_rate)
        .field("clamped", &ScrollView::clamped);
}

// --- InputField ---

namespace {
void show(const InputField& f) {
    GameObject* o = f.text_component.get();
    if (!o) return;
    if (auto* t = o->get<Text>()) t->set_text(f.text);
}
}  // namespace

void InputField::insert(const std::string& utf8) {
    if (utf8.empty()) return;
    std::string add = utf8;
    if (character_limit > 0) {
        size_t have = text::utf8_length(text);
        // Text set directly may already exceed the limit. With 7 characters and a limit of 5, the
        // unsigned subtraction would wrap to a huge room, so room is 0 instead.
        size_t room = have < size_t(character_limit) ? size_t(character_limit) - have : 0;
        add = text::utf8_truncate(utf8, room);
    } else if (!text::utf8_valid(add)) {
        // Malformed bytes become replacement marks rather than breaking the stored text.
        add = text::utf8_encode(text::utf8_decode(add));
    }
    if (add.empty()) return;
    text += add;
    show(*this);
}

void InputField::backspace() {
    if (text.empty()) return;
    // Decoded, so a malformed byte from scene data goes as one character too.
    std::u32string cps = text::utf8_decode(text);
    // Removes one code point, however many bytes it took; a letter followed by a separate
    // combining mark takes two calls.
    cps.pop_back();
    text = text::utf8_encode(cps);
    show(*this);
}

void InputField::describe(Describe<InputField>& d) {
    d.field("text", &InputField::text)
        .field("character_limit", &InputField::character_limit)
        .field("text_component", &InputField::text_component);
}

}  // namespace zl
