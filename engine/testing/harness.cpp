/*
 * Builds a World with no window and plays it from test code. Touch, key and text calls go straight
 * to the World's input, while controller calls are turned into SDL events and pass through
 * sdl_input_ first. step() then runs the frames that read this input, so the tap helpers put a
 * step between the down and the up. The UI helpers turn an object into a screen point and from
 * there act like an ordinary finger.
 */
#include "engine/testing/harness.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/engine_types.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace zl::testkit {

// The World gets raw pointers to the content and the store, which the harness goes on owning. Load
// errors collect in content_errors_ and do not stop construction, so a test has to look at them
// itself.
Harness::Harness(std::filesystem::path content_root, uint64_t seed,
                 std::filesystem::path store_file)
    : content_(std::make_unique<ContentLibrary>()),
      store_(std::make_unique<ProgressStore>(std::move(store_file))),
      world_(std::make_unique<World>()) {
    register_engine_types();
    if (!content_root.empty()) content_->load(content_root, content_errors_);
    world_->set_content(content_.get());
    world_->set_store(store_.get());
    world_->random().reseed(seed);
    install_engine_systems(*world_);
}

Harness::~Harness() {
    // Ends the World while sdl_input_, the store and the content still exist; the default member
    // order would destroy sdl_input_ before it.
    world_.reset();
}

void register_engine_types() {
    zl::register_engine_types(Registry::global());
}

bool Harness::load(std::string_view scene_name) {
    return world_->scenes().load_now(scene_name);
}
bool Harness::load(int build_index) {
    return world_->scenes().load_now(build_index);
}

void Harness::step(int frames, float dt_sec) {
    for (int i = 0; i < frames; ++i) {
        world_->frame(dt_sec);
        // Comes after the frame, not before it: input injected ahead of step() must still be there
        // when the frame reads it.
        world_->input().begin_frame();
    }
}

void Harness::touch_begin(int64_t id, Vec2 p) {
    world_->input().touch_begin(id, p);
}
void Harness::touch_move(int64_t id, Vec2 p) {
    world_->input().touch_move(id, p);
}
void Harness::touch_end(int64_t id) {
    world_->input().touch_end(id);
}

void Harness::key_down(const std::string& key) {
    world_->input().key_press(key);
}

void Harness::key_up(const std::string& key) {
    world_->input().key_release(key);
}

void Harness::pad_connect(int pad) {
    // Adopted directly rather than through an SDL "device added" event, which carries a device
    // index and not the instance id used in the other events.
    sdl_input_.adopt_pad(SDL_JoystickID(pad), world_->input());
}

void Harness::pad_disconnect(int pad) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = pad;
    sdl_input_.handle(e, world_->input());
}

void Harness::pad_button(SDL_GameControllerButton button, bool down, int pad) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = SDL_JoystickID(pad);
    e.cbutton.button = Uint8(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    sdl_input_.handle(e, world_->input());
}

void Harness::pad_tap(SDL_GameControllerButton button, int pad) {
    pad_button(button, true, pad);
    step();
    pad_button(button, false, pad);
    step();
}

void Harness::pad_stick(float x, float y, int pad) {
    for (auto [axis, v] :
         {std::pair{SDL_CONTROLLER_AXIS_LEFTX, x}, {SDL_CONTROLLER_AXIS_LEFTY, y}}) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = SDL_JoystickID(pad);
        e.caxis.axis = Uint8(axis);
        // Clamping first keeps the product within Sint16: 1 gives 32767, -1 gives -32767, 0.5
        // gives 16383, and 2 counts as 1.
        e.caxis.value = Sint16(std::clamp(v, -1.0f, 1.0f) * 32767);
        sdl_input_.handle(e, world_->input());
    }
}

void Harness::back_key() {
    world_->input().press_back();
}

GameObject* Harness::find_path(std::string_view path) {
    size_t slash = path.find('/');
    if (slash != std::string_view::npos) {
        std::string_view first = path.substr(0, slash);
        // Roots may share a name, so the search moves on when one lacks the child. A path with a
        // slash never falls back to the search by name.
        for (auto& r : world_->roots())
            if (r->name == first)
                if (auto* o = r->find_child(path.substr(slash + 1))) return o;
        return nullptr;
    }
    return world_->find_including_inactive(path);
}

Vec2 Harness::screen_point_of(GameObject& ui) {
    Rect r;
    if (!element_rect(ui, r)) {
        log::error("harness: \"{}\" is not a UI element", ui.path());
        return {};
    }
    return canvas_to_screen(*world_, {r.x + r.w / 2, r.y + r.h / 2});
}

int64_t Harness::press(GameObject& ui) {
    // Each press takes a new id, so several fingers can be down at once.
    int64_t id = next_touch_id_++;
    touch_begin(id, screen_point_of(ui));
    return id;
}

void Harness::tap(GameObject& ui) {
    int64_t id = press(ui);
    step();
    touch_end(id);
    step();
}

bool Harness::click_button(std::string_view path) {
    GameObject* o = find_path(path);
    if (!o || !o->get<Button>()) {
        log::error("harness: no button at \"{}\"", path);
        return false;
    }
    // True means a Button was found and tapped, not that it reacted: whether it is enabled or
    // covered is not checked here.
    tap(*o);
    return true;
}

void Harness::type_text(const std::string& utf8) {
    world_->input().type_text(utf8);
}

void Harness::backspace(int presses) {
    world_->input().erase(presses);
}

}  // namespace zl::testkit
