// The garage scene's frame cost, no drawing: a finger drags the bike pages across the scroller
// (one move every frame, then a glide to the page), and the tabs, the clothes browser and the
// special-rides panel are worked in between. Every frame is timed; the drag frames are reported
// on their own, since a drag must move the pages every frame at 60 fps, and each drag frame is
// also drawn at 1280x720 with the software renderer the window uses. Run a Release build.
//   bench_shop_frame [rounds=20]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/game_types.hpp"
#include "game/shop/ScrollSnapRect.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrameDt = 1.0f / 60.0f;

struct Timer {
    std::vector<double> all, drag, drawn;
    zl::Renderer* renderer = nullptr;
    std::string label, worst_label;
    double worst = 0;
    void frame(zl::testkit::Harness& h, bool dragging) {
        auto t0 = Clock::now();
        h.world().frame(kFrameDt);
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        h.world().input().begin_frame();
        all.push_back(us);
        if (us > worst) worst = us, worst_label = label;
        if (dragging) drag.push_back(us);
        if (dragging && renderer) {
            // What the window would draw of it: a drag changes the picture every frame.
            auto d0 = Clock::now();
            renderer->draw(h.world());
            drawn.push_back(std::chrono::duration<double, std::micro>(Clock::now() - d0).count());
        }
    }
};

void report(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto pct = [&](double p) { return v[size_t(p * double(v.size() - 1))]; };
    std::printf("shop_frame: %-22s %6zu frames: p50 %.1f us, p99 %.1f us, max %.1f us\n", what,
                v.size(), pct(0.5), pct(0.99), v.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    zulan::register_game_types(zl::Registry::global());
    zl::log::set_quiet(true);
    zl::testkit::Harness h;
    h.store().set_int("coin", 100000);
    h.store().set_int("tutrial_shop", 1);
    h.store().set_int("tutrial_cloths", 1);
    if (!h.load("shop")) return 1;
    zl::prefer_dummy_video_driver();
    zl::OffscreenTarget target(1280, 720);
    Timer t;
    std::unique_ptr<zl::Renderer> renderer;
    if (target.ok()) renderer = std::make_unique<zl::Renderer>(target.renderer());
    // The first frames start every behaviour of the scene: timed on their own.
    t.label = "scene start";
    for (int i = 0; i < 10; ++i) t.frame(h, false);
    double start_us = *std::max_element(t.all.begin(), t.all.end());
    t.all.clear();
    t.worst = 0;
    const std::string G = "Canvas/garage/";
    zl::GameObject* view = h.find_path(G + "motors");
    if (!view) return 1;
    zl::Vec2 centre = h.screen_point_of(*view);
    std::vector<int> pages;
    t.renderer = renderer.get();
    for (int r = 0; r < rounds; ++r) {
        // Drag left across about two pages, slowly, then let go and let it glide.
        float dir = r % 2 ? 1.0f : -1.0f;
        t.label = "drag";
        zl::Vec2 p = centre;
        h.touch_begin(1, p);
        t.frame(h, false);
        for (int f = 0; f < 90; ++f) {
            p.x += dir * 12;
            h.touch_move(1, p);
            t.frame(h, true);
        }
        h.touch_end(1);
        for (int f = 0; f < 60; ++f) t.frame(h, false);
        if (auto* s = h.world().find_first<zulan::ScrollSnapRect>())
            pages.push_back(s->_currentPage);
        // The other screens of the garage, one after another.
        for (const char* b :
             {"tabs/tab_cloths", "panel_T_shirt/btn_next_cloths", "panel_T_shirt/btn_back_cloths",
              "tabs/tab_dialog", "tabs/tab_motor", "btn_special", "panel_vije/card/btn_close"}) {
            t.label = b;
            if (zl::GameObject* o = h.find_path(G + b)) {
                h.world().input().touch_begin(2, h.screen_point_of(*o));
                t.frame(h, false);
                h.world().input().touch_end(2);
                for (int f = 0; f < 20; ++f) t.frame(h, false);
            }
        }
    }
    std::printf("shop_frame: pages after each drag:");
    for (int p : pages) std::printf(" %d", p);
    std::printf("\n");
    std::printf("shop_frame: first frames (every behaviour starts): %.1f us at most\n", start_us);
    report("every frame", t.all);
    std::printf("shop_frame: slowest frame %.1f us, after \"%s\"\n", t.worst,
                t.worst_label.c_str());
    report("drag frames", t.drag);
    if (!t.drawn.empty()) report("drag frames drawn", t.drawn);
    std::printf("shop_frame: budget of logic 300 us a frame (16667 us at 60 fps)\n");
    return 0;
}
