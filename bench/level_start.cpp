// A level started from the menu the way the map starts it: an asynchronous load behind the
// loading panel, each frame stepped and drawn in software at 1280x720 as the window does (the
// present aside). Times every frame from the load's start to a second into the level: the
// loading frames (the one that decodes the level's atlas pages among them), the level's first
// frame and the worst of the frames after it. Run a Release build.
//   bench_level_start [scene=ride_18] [runs=5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    std::string scene = argc > 1 ? argv[1] : "ride_18";
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    zl::log::set_quiet(true);
    zulan::register_game_types(zl::Registry::global());
    zl::SpriteLibrary& lib = zl::SpriteLibrary::global();
    double best_first = 1e9, worst_first = 0, worst_loading = 0, worst_after = 0;
    int decoded_in_first = 0;
    for (int run = 0; run < runs; ++run) {
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, 1);
        h.world().input().screen_size = {1280, 720};
        lib.follow_scenes(h.world());
        zl::OffscreenTarget target(1280, 720);
        zl::Renderer renderer(target.renderer());
        auto frame = [&] {
            auto t0 = Clock::now();
            h.step(1, 1.0f / 60.0f);
            renderer.draw(h.world());
            return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        };
        if (!h.load("menu")) {
            std::fprintf(stderr, "no menu scene\n");
            return 1;
        }
        for (int i = 0; i < 30; ++i) frame();
        auto op = h.world().scenes().load_async(scene);
        // The frame whose world step switches scenes draws the level's first picture; the ones
        // before it are the loading panel's (one of them decodes the level's pages).
        double loading = 0, first = 0;
        int decodes = 0;
        for (int i = 0; i < 20; ++i) {
            decodes = lib.decode_count();
            double ms = frame();
            if (op->done()) {
                first = ms;
                break;
            }
            loading = std::max(loading, ms);
        }
        if (!op->done() || h.world().scenes().active_name() != scene) {
            std::fprintf(stderr, "%s did not load\n", scene.c_str());
            return 1;
        }
        decoded_in_first = std::max(decoded_in_first, lib.decode_count() - decodes);
        double after = 0;
        for (int i = 0; i < 60; ++i) after = std::max(after, frame());
        best_first = std::min(best_first, first);
        worst_first = std::max(worst_first, first);
        worst_loading = std::max(worst_loading, loading);
        worst_after = std::max(worst_after, after);
        h.world().scenes().on_async_built = nullptr;
        h.world().scenes().on_switched = nullptr;
    }
    std::printf(
        "level start, %s from the menu, %d runs, 1280x720 software: loading-panel frames up to "
        "%.1f ms; the level's first frame %.1f to %.1f ms (%d pages decoded in it); the second "
        "after it up to %.1f ms\n",
        scene.c_str(), runs, worst_loading, best_first, worst_first, decoded_in_first, worst_after);
    return 0;
}
