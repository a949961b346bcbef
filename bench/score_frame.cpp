// Score levels on the autopilot, headless: the cost of one frame (world frame with its physics
// steps, no drawing) at the level's slowest frame, how much faster than real time the whole level
// plays (load included), and whether the bike's drawn position advances on every displayed frame
// at 60 frames per second (physics steps at 50 per second, drawing between them). Run a Release
// build.
//   bench_score_frame [first_level=1] [last_level=20] [seed=1]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/score/ScoreAutopilot.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrameDt = 1.0f / 60.0f;
constexpr int kMaxFrames = 300 * 60;
constexpr int kReplays = 5;

double us_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

struct Pass {
    std::vector<double> frame_us;
    double wall_sec = 0, game_sec = 0;
    int stalled = 0, moving = 0;  // displayed frames where a moving bike was drawn in place
    zulan::ScoreAutopilot::Result result = zulan::ScoreAutopilot::Running;
};

// Plays a level; with stop_at >= 0, only that frame is timed.
Pass play(int level, uint64_t seed, int stop_at = -1) {
    Pass p;
    auto t_load = Clock::now();
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
    if (!h.load("score_" + std::to_string(level))) return p;
    zl::World& w = h.world();
    zulan::ScoreAutopilot pilot(seed);
    float last_drawn = -1e9f;
    for (int f = 0; f < kMaxFrames; ++f) {
        pilot.step(w);
        if (pilot.result() != zulan::ScoreAutopilot::Running) break;
        auto t0 = Clock::now();
        w.frame(kFrameDt);
        double us = us_since(t0);
        if (stop_at < 0 || f == stop_at) p.frame_us.push_back(us);
        w.input().begin_frame();
        if (stop_at >= 0 && f >= stop_at) break;
        if (zl::GameObject* bike = w.find_with_tag("Player", false)) {
            float x = bike->drawn_position(w.draw_alpha()).x;
            if (pilot.view().vx > 1) {
                ++p.moving;
                if (x <= last_drawn) ++p.stalled;
            }
            last_drawn = x;
        }
    }
    p.result = pilot.result();
    p.wall_sec = std::chrono::duration<double>(Clock::now() - t_load).count();
    p.game_sec = pilot.time_sec();
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    const int first = argc > 1 ? std::atoi(argv[1]) : 1;
    const int last = argc > 2 ? std::atoi(argv[2]) : 20;
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    zulan::register_game_types(zl::Registry::global());
    zl::log::set_quiet(true);
    double worst_us = 0, slowest_factor = 1e9;
    int worst_level = 0, slowest_level = 0, stalled = 0, moving = 0;
    for (int level = first; level <= last; ++level) {
        Pass p = play(level, seed);
        if (p.frame_us.empty()) {
            std::printf("score_%d: not made yet; skipped\n", level);
            continue;
        }
        int slowest =
            int(std::max_element(p.frame_us.begin(), p.frame_us.end()) - p.frame_us.begin());
        // The same seed replays the same ride: time that frame again and take the median.
        std::vector<double> again;
        for (int r = 0; r < kReplays; ++r) {
            Pass q = play(level, seed, slowest);
            if (!q.frame_us.empty()) again.push_back(q.frame_us.back());
        }
        std::sort(again.begin(), again.end());
        double frame_us = again.empty() ? 0 : again[again.size() / 2];
        std::vector<double> all = p.frame_us;
        std::sort(all.begin(), all.end());
        double factor = p.wall_sec > 0 ? p.game_sec / p.wall_sec : 0;
        std::printf(
            "score_%d: %s in %.1f s of game time, %.0fx real time; slowest frame %.3f ms "
            "(median of all %.3f ms); bike drawn in place on %d of %d moving frames\n",
            level, zulan::ScoreAutopilot::result_name(p.result), p.game_sec, factor,
            frame_us / 1000, all[all.size() / 2] / 1000, p.stalled, p.moving);
        if (frame_us > worst_us) worst_us = frame_us, worst_level = level;
        if (factor < slowest_factor) slowest_factor = factor, slowest_level = level;
        stalled += p.stalled;
        moving += p.moving;
    }
    std::printf(
        "worst frame %.3f ms (score_%d, target < 0.3 ms); slowest level %.0fx real time "
        "(score_%d, target >= 300x); bike drawn in place on %d of %d moving frames\n",
        worst_us / 1000, worst_level, slowest_factor, slowest_level, stalled, moving);
    return 0;
}
