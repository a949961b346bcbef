// Drawing a real ride in software at 1280x720, the way the window does every frame: story ride
// level 18 (a build index) played by the autopilot, or a score level by name (score_3) played by
// the score autopilot, each frame stepped and then drawn into an offscreen software target; only
// the drawing is timed. Run a Release build.
//   bench_ride_draw [build_index=18 | score_N] [frames=600] [seed=1]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/renderer.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/game_types.hpp"
#include "game/score/ScoreAutopilot.hpp"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const std::string which = argc > 1 ? argv[1] : "18";
    const bool score = which.rfind("score_", 0) == 0;
    int level = score ? -1 : std::atoi(which.c_str());
    int frames = argc > 2 ? std::atoi(argv[2]) : 600;
    uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    zl::log::set_quiet(true);
    zulan::register_game_types(zl::Registry::global());
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
    h.world().input().screen_size = {1280, 720};
    if (score ? !h.load(std::string_view(which)) : !h.load(level)) {
        std::fprintf(stderr, "no level %s\n", which.c_str());
        return 1;
    }
    zl::OffscreenTarget target(1280, 720);
    zl::Renderer renderer(target.renderer());
    zulan::Autopilot pilot;
    zulan::ScoreAutopilot score_pilot(seed);
    std::vector<double> ms;
    int sprites = 0;
    for (int f = 0; f < frames; ++f) {
        if (score)
            score_pilot.step(h.world());
        else
            pilot.step(h.world());
        h.step(1, 1.0f / 60.0f);
        auto t0 = Clock::now();
        renderer.draw(h.world());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        sprites = std::max(sprites, renderer.stats().sprites + renderer.stats().ui_elements);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : ms) sum += v;
    auto pct = [&](double p) {
        return sorted[std::min(sorted.size() - 1, size_t(p * sorted.size()))];
    };
    std::printf(
        "ride draw, %s %s, %d frames at 1280x720 in software: mean %.2f ms, "
        "median %.2f, p95 %.2f, p99 %.2f, max %.2f; up to %d sprites and UI elements\n",
        score ? "score level" : "build index", which.c_str(), frames, sum / ms.size(), pct(0.5),
        pct(0.95), pct(0.99), sorted.back(), sprites);
    return 0;
}
