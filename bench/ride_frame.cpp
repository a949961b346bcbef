// One frame of story ride level 18 at its busiest: the world's frame with its physics steps, no
// drawing. The autopilot plays the level once to find the frame with the most objects, then the
// same seeded game is replayed to that frame a few times and only that frame is timed. Also
// prints the spread of every frame of the first pass. Run a Release build.
//   bench_ride_frame [build_index=18] [seed=1]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/game_types.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrameDt = 1.0f / 60.0f;
// Two minutes of game time is enough to meet every kind of traffic a level spawns.
constexpr int kMaxFrames = 120 * 60;
constexpr int kReplays = 5;

double us_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int level = argc > 1 ? std::atoi(argv[1]) : 18;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    zulan::register_game_types(zl::Registry::global());
    zl::log::set_quiet(true);
    {
        zl::testkit::Harness probe;
        const zl::SceneInfo* info = probe.content().scene_by_index(level);
        if (!info || !info->exists) {
            std::printf("ride_frame: scene at build index %d is not made yet; skipped\n", level);
            return 0;
        }
    }

    // First pass: every frame timed, and the busiest one found.
    std::vector<double> frame_us;
    size_t busiest_objects = 0;
    int busiest = 0;
    {
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
        if (!h.load(level)) return 1;
        zulan::Autopilot pilot;
        zl::World& w = h.world();
        for (int f = 0; f < kMaxFrames; ++f) {
            pilot.step(w);
            if (pilot.result() != zulan::Autopilot::Running) break;
            auto t0 = Clock::now();
            w.frame(kFrameDt);
            frame_us.push_back(us_since(t0));
            w.input().begin_frame();
            size_t n = w.object_count();
            if (n > busiest_objects) busiest_objects = n, busiest = f;
        }
    }
    if (frame_us.empty()) {
        std::printf("ride_frame: level %d ended before its first frame\n", level);
        return 1;
    }

    // Replays: the same seed gives the same game, so frame `busiest` is the same frame each time.
    std::vector<double> at_busiest;
    for (int r = 0; r < kReplays; ++r) {
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
        h.load(level);
        zulan::Autopilot pilot;
        zl::World& w = h.world();
        for (int f = 0; f <= busiest; ++f) {
            pilot.step(w);
            auto t0 = Clock::now();
            w.frame(kFrameDt);
            if (f == busiest) at_busiest.push_back(us_since(t0));
            w.input().begin_frame();
        }
    }
    std::sort(at_busiest.begin(), at_busiest.end());
    std::vector<double> sorted = frame_us;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) { return sorted[size_t(p * double(sorted.size() - 1))]; };
    std::printf(
        "ride_frame: level %d seed %llu, busiest frame %d with %zu objects: %.1f us (min of %d), "
        "median %.1f us\n",
        level, (unsigned long long)seed, busiest, busiest_objects, at_busiest.front(), kReplays,
        at_busiest[at_busiest.size() / 2]);
    std::printf("ride_frame: %zu frames: p50 %.1f us, p99 %.1f us, max %.1f us (budget 16667 us)\n",
                sorted.size(), pct(0.5), pct(0.99), sorted.back());
    return 0;
}
