#pragma once
// Loads real scenes and plays them frame by frame, headless: the same World the game runs, with
// input injected the way the platform layer would fill it.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/world.hpp"
#include "engine/platform/sdl_input.hpp"
#include "engine/scene/content.hpp"
#include "engine/store/progress_store.hpp"

namespace zl::testkit {

class Harness {
  public:
    // content_root: the game's content/ by default; an empty path starts with no content at all
    // (tests then add templates and scenes in memory). The store lives in memory unless a file is
    // given.
    explicit Harness(std::filesystem::path content_root = ZULAN_CONTENT_DIR, uint64_t seed = 1,
                     std::filesystem::path store_file = {});
    ~Harness();

    World& world() { return *world_; }
    ContentLibrary& content() { return *content_; }
    ProgressStore& store() { return *store_; }
    const std::vector<std::string>& content_errors() const { return content_errors_; }

    bool load(std::string_view scene_name);
    bool load(int build_index);

    // Steps frames at a fixed frame time.
    void step(int frames = 1, float dt_sec = 1.0f / 60.0f);
    // Steps until pred() holds or max_frames pass; true if it held.
    template <class F>
    bool step_until(F pred, int max_frames, float dt_sec = 1.0f / 60.0f) {
        for (int i = 0; i < max_frames; ++i) {
            if (pred()) return true;
            step(1, dt_sec);
        }
        return pred();
    }

    GameObject* find(std::string_view name) { return world_->find_including_inactive(name); }

    // Input for the next frame.
    void touch_begin(int64_t id, Vec2 screen_pos);
    void touch_move(int64_t id, Vec2 screen_pos);
    void touch_end(int64_t id);
    void key_down(const std::string& key);
    void key_up(const std::string& key);
    void back_key();

    // --- Game controllers ---
    // Controller events as SDL delivers them, through the platform's own translation: a
    // controller under an instance id is plugged in (or pulled out), its buttons go down and up
    // (SDL_CONTROLLER_BUTTON_*), the left stick moves (-1..1, y down as SDL reports it).
    void pad_connect(int pad = 0);
    void pad_disconnect(int pad = 0);
    void pad_button(SDL_GameControllerButton button, bool down, int pad = 0);
    // A press for the next frame, then its release after one more frame.
    void pad_tap(SDL_GameControllerButton button, int pad = 0);
    void pad_stick(float x, float y, int pad = 0);

    // --- UI input ---
    // The object at a path from the scene root ("Canvas/menu/btn_play"), or by name.
    GameObject* find_path(std::string_view path);
    // The centre of a UI element's rectangle, in screen pixels.
    Vec2 screen_point_of(GameObject& ui);
    // Puts a new finger down on the element's centre for the next frame; returns its id (the
    // test lifts it with touch_end).
    int64_t press(GameObject& ui);
    // A press on the element's centre, one frame, the release, one more frame.
    void tap(GameObject& ui);
    // Taps the Button at a path (or name); false, and an error logged, if there is none.
    bool click_button(std::string_view path);
    // Typed text and erase presses for the next frame.
    void type_text(const std::string& utf8);
    void backspace(int presses = 1);

  private:
    std::unique_ptr<ContentLibrary> content_;
    std::unique_ptr<ProgressStore> store_;
    std::unique_ptr<World> world_;
    std::vector<std::string> content_errors_;
    int64_t next_touch_id_ = 100;
    SdlInput sdl_input_;
};

// Registers every engine component type (idempotent). Game types are registered by the game.
void register_engine_types();

}  // namespace zl::testkit
