// The whole story played headless from its opening panels, as far as its scenes are made, as
// fast as the machine goes: prints the run's lines, the wall time and the speed-up over playing
// it in real time. Run a Release build.
//   bench_story_run [seed=1]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/StoryRun.hpp"
#include "game/game_types.hpp"

int main(int argc, char** argv) {
    const uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    zulan::register_game_types(zl::Registry::global());
    zl::log::set_quiet(true);
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
    // As the game's headless runs do: a scene change lets go of the pages the new scene does not
    // name, so the figure under /usr/bin/time -v is the game's own.
    zl::SpriteLibrary::global().release_pages_on_scene_change(h.world());
    auto t0 = std::chrono::steady_clock::now();
    if (!h.load("story")) return 1;
    zulan::StoryRun run = zulan::StoryRun::play(h.world());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (const auto& s : run.scenes) std::printf("%s\n", s.line().c_str());
    std::printf("%s\n", run.line().c_str());
    std::printf(
        "story_run: seed %llu: %zu scenes, %.1f s of game time in %.3f s (loads included), "
        "%d frames, %.1f us per frame, %.0fx real time\n",
        (unsigned long long)seed, run.scenes.size(), run.time_sec, wall, run.frames,
        run.frames ? wall * 1e6 / run.frames : 0.0, wall > 0 ? run.time_sec / wall : 0.0);
    return 0;
}
