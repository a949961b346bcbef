// --headless --scene S: the scene's frames without window or sound, after the --click/--back
// taps, then one summary line; the saved progress is read and written as a player's would be.
#include <chrono>
#include <cstdio>
#include <string_view>

#include "app/modes.hpp"
#include "app/run_support.hpp"
#include "engine/core/world.hpp"
#include "engine/net/net_system.hpp"
#include "engine/net/playfab.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/level/story_level.hpp"

namespace zulan::app {

namespace {

// The object at a path from the scene root ("Canvas/panel/button").
zl::GameObject* find_path(zl::World& world, std::string_view path) {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : world.roots()) {
        if (r->name != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (auto* o = r->find_child(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

// Taps the element at the path as a finger would: down for a frame, then up for a frame. An
// element not on screen yet (a scene still loading, a panel on its way in) is waited for, up to
// kTapWaitFrames; false, with a line on stderr, if it never shows.

bool tap_path(zl::World& world, const std::string& path, int64_t id) {
    zl::GameObject* o = nullptr;
    zl::Rect r;
    auto on_screen = [&] {
        o = find_path(world, path);
        return o && o->active_in_hierarchy() && zl::element_rect(*o, r);
    };
    int waited = 0;
    for (; !on_screen() && waited < kTapWaitFrames && !world.quit_requested(); ++waited)
        step(world);
    // Come late, it settles as a scene does before a tap.
    if (waited > 0) step(world, kTapSettleFrames);
    if (!on_screen()) {
        std::fprintf(stderr, "zulan: --click %s: no such element on screen\n", path.c_str());
        return false;
    }
    const zl::Vec2 at = zl::canvas_to_screen(world, {r.x + r.w / 2, r.y + r.h / 2});
    world.input().touch_begin(id, at);
    step(world);
    world.input().touch_end(id);
    step(world);
    return true;
}

}  // namespace

int run_headless(const Options& o, zl::ContentLibrary& content) {
    if (o.autopilot && o.story) return run_story(o, content);
    if (o.autopilot) return run_autopilot(o, content);
    zl::ProgressStore store(zl::ProgressStore::default_file());
    zl::World world;
    prepare_headless_world(o, world, content, store);
    zulan::story_level::keep_meaning(store, content);
    auto target = screenshot_target(o, world);
    Recording recording;
    if (int rc = recording.start_and_load(o, world, "headless", o.scene, true)) return rc;
    int64_t touch = 1;
    for (const std::string& path : o.clicks) {
        // The scene settles before each tap (menus pop their buttons in).
        step(world, 30);
        if (path.empty()) {
            world.input().press_back();
            step(world);
        } else if (!tap_path(world, path, touch++)) {
            recording.finish();
            return 1;
        }
    }
    int f = 0;
    for (; f < o.frames && !world.quit_requested(); ++f) {
        step(world);
        // Headless frames run far faster than the clock: each backend answer is awaited so it
        // arrives in the frame after its call, as at a real frame rate on a near server.
        zl::net::playfab(world).wait_for_answers(std::chrono::seconds(15));
    }
    recording.finish();
    store.save();
    int rc = 0;
    if (target && !shoot(world, *target, o.screenshot)) rc = 1;
    std::printf("scene: %s (%d)  frames: %d  time: %.3f  objects: %zu  seed: %llu\n",
                world.scenes().active_name().c_str(), world.scenes().active_index(), f,
                world.time().time, world.object_count(), (unsigned long long)o.seed);
    return rc;
}

}  // namespace zulan::app
