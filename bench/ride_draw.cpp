// Drawing a real ride in software at 1280x720, the way the window does every frame: story ride
// level 18 (a build index) played by the autopilot, or a score level by name (score_3) played by
// the score autopilot, each frame stepped and then drawn into an offscreen software target; only
// the drawing is timed. Run a Release build.
// Besides the wall time of each draw, the drawing thread's own CPU time (what a loaded machine's
// other work does not add to), and with `--size WxH` another picture size.
// `--no-reuse`: the renderer fills and scales every frame anew (Renderer::set_frame_reuse), as
// it did before it kept band pieces and nearby copies.
// `--png FILE` writes the last frame drawn, to look at the two side by side.
//   bench_ride_draw [build_index=18 | score_N] [frames=600] [seed=1] [--size WxH] [--no-reuse]
//                   [--png FILE]
#include <time.h>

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
    int width = 1280, height = 720;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--size") std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    auto cpu_ms = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    };
    zl::log::set_quiet(true);
    zulan::register_game_types(zl::Registry::global());
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
    h.world().input().screen_size = {float(width), float(height)};
    if (score ? !h.load(std::string_view(which)) : !h.load(level)) {
        std::fprintf(stderr, "no level %s\n", which.c_str());
        return 1;
    }
    zl::OffscreenTarget target(width, height);
    zl::Renderer renderer(target.renderer());
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-reuse") renderer.set_frame_reuse(false);
    zulan::Autopilot pilot;
    zulan::ScoreAutopilot score_pilot(seed);
    std::vector<double> ms, cpu;
    int sprites = 0;
    for (int f = 0; f < frames; ++f) {
        if (score)
            score_pilot.step(h.world());
        else
            pilot.step(h.world());
        h.step(1, 1.0f / 60.0f);
        auto t0 = Clock::now();
        const double c0 = cpu_ms();
        renderer.draw(h.world());
        cpu.push_back(cpu_ms() - c0);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        sprites = std::max(sprites, renderer.stats().sprites + renderer.stats().ui_elements);
    }
    auto summary = [](std::vector<double> v, char* out, size_t n) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        auto pct = [&](double p) { return v[std::min(v.size() - 1, size_t(p * v.size()))]; };
        std::snprintf(out, n, "mean %.2f ms, median %.2f, p95 %.2f, p99 %.2f, max %.2f",
                      sum / double(v.size()), pct(0.5), pct(0.95), pct(0.99), v.back());
    };
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--png" && !zl::save_png(target.renderer(), argv[i + 1]))
            return 1;
    char wall[160], own[160];
    summary(ms, wall, sizeof wall);
    summary(cpu, own, sizeof own);
    std::printf(
        "ride draw, %s %s, %d frames at %dx%d in software: %s; CPU of the drawing thread: %s; "
        "up to %d sprites and UI elements\n",
        score ? "score level" : "build index", which.c_str(), frames, width, height, wall, own,
        sprites);
    return 0;
}
