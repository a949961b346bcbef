// A whole story ride level played headless by the autopilot, as fast as the machine goes: prints
// the run's result line, the wall time it took and the speed-up over playing it in real time.
// Run a Release build.
//   bench_ride_autopilot [build_index=18] [seed=1]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/game_types.hpp"

int main(int argc, char** argv) {
    const int level = argc > 1 ? std::atoi(argv[1]) : 18;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    zulan::register_game_types(zl::Registry::global());
    zl::log::set_quiet(true);
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
    const zl::SceneInfo* info = h.content().scene_by_index(level);
    if (!info || !info->exists) {
        std::printf("ride_autopilot: scene at build index %d is not made yet; skipped\n", level);
        return 0;
    }
    auto t0 = std::chrono::steady_clock::now();
    if (!h.load(level)) return 1;
    zulan::Autopilot pilot;
    zulan::AutopilotRun run = zulan::AutopilotRun::play(h.world(), pilot);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s\n", run.line().c_str());
    std::printf(
        "ride_autopilot: level %d seed %llu: %.1f s of game time in %.3f s (load included), "
        "%d frames, %.1f us per frame, %.0fx real time\n",
        level, (unsigned long long)seed, run.time_sec, wall, run.frames,
        run.frames ? wall * 1e6 / run.frames : 0.0, wall > 0 ? run.time_sec / wall : 0.0);
    return 0;
}
