#include "engine/testing/harness.hpp"

#include <algorithm>

#include "engine/core/registry.hpp"
#include "engine/engine_types.hpp"
#include "engine/scene/scene_manager.hpp"

namespace zl::testkit {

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
        world_->input().begin_frame();
    }
}

void Harness::touch_begin(int64_t id, Vec2 p) {
    Input& in = world_->input();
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

void Harness::touch_move(int64_t id, Vec2 p) {
    Input& in = world_->input();
    for (auto& t : in.touches)
        if (t.id == id) {
            t.delta = t.delta + (p - t.position);
            t.position = p;
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        }
    if (!in.touches.empty() && in.touches.front().id == id) in.pointer_position = p;
}

void Harness::touch_end(int64_t id) {
    Input& in = world_->input();
    for (auto& t : in.touches)
        if (t.id == id) t.phase = TouchPhase::Ended;
    if (!in.touches.empty() && in.touches.front().id == id) {
        in.pointer_held = false;
        in.pointer_up = true;
    }
}

void Harness::key_down(const std::string& key) {
    world_->input().keys_held.insert(key);
    world_->input().keys_down.insert(key);
}

void Harness::key_up(const std::string& key) {
    world_->input().keys_held.erase(key);
    world_->input().keys_up.insert(key);
}

void Harness::back_key() {
    world_->input().back_pressed = true;
}

}  // namespace zl::testkit
