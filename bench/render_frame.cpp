// One frame of a busy ride on the software renderer at 1280x720: 300 sprites and a HUD of 40
// UI elements, half of them texts. Prints the milliseconds per frame and how many shaping calls
// a frame with unchanged texts made (it must be 0: texts come from the cache).
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/text/text_renderer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"

using namespace zl;

namespace {

// Makes a one-colour, fully opaque surface, so the benchmark needs no image files. Any
// transparency in the scene comes from the tint set on the objects.
SDL_Surface* solid(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    return s;
}

}  // namespace

int main() {
    testkit::Harness h{{}};
    World& w = h.world();
    OffscreenTarget target(1280, 720);
    if (!target.ok()) return 1;
    SpriteLibrary sprites;
    sprites.add_sprite("car", solid(360, 160, 224, 51, 74), {0.5f, 0});
    sprites.add_sprite("coin", solid(50, 50, 255, 194, 51));
    text::TextRenderer text;
    // The renderer is given pointers to the text renderer and sprite library, which are declared
    // before it and so outlive it.
    Renderer renderer(target.renderer(), &text, &sprites);

    auto& cam = w.create("camera");
    cam.tag = "MainCamera";
    cam.add<Camera>();
    for (int i = 0; i < 300; ++i) {
        auto& o = w.create("s" + std::to_string(i));
        // Lays the sprites out in 30 columns and 10 rows: number 299 is in column 29, row 9, at
        // about (8.9, 3.6).
        o.set_position({-8.5f + float(i % 30) * 0.6f, -4.5f + float(i / 30) * 0.9f});
        o.set_local_rotation(float(i % 5) * 7);
        auto& sr = o.add<SpriteRenderer>();
        // Every third sprite is a car, giving 100 cars and 200 coins, and the four order values
        // mix the two kinds in depth.
        sr.sprite = i % 3 ? "coin" : "car";
        sr.order = i % 4;
        sr.color = {1, 1, 1, 0.9f};
    }
    auto& canvas = w.create("canvas");
    canvas.add<Canvas>();
    canvas.add<RectTransform>();
    for (int i = 0; i < 40; ++i) {
        auto& e = w.create("ui" + std::to_string(i), &canvas);
        auto& rt = e.add<RectTransform>();
        rt.size_delta = {220, 50};
        // Five columns by eight rows, 250 and 80 apart, so elements of 220 by 50 do not overlap;
        // the last sits at (500, 260).
        rt.anchored_position = {-500.0f + float(i % 5) * 250, -300.0f + float(i / 5) * 80};
        if (i % 2) {
            auto& t = e.add<Text>();
            // Joined right-to-left script gives the shaper real work, and the number makes all 20
            // strings different, so no two can share a cached result.
            t.text = "امتیاز " + std::to_string(i * 37);
            t.font_size = 28;
        } else {
            auto& img = e.add<Image>();
            img.color = {0.12f, 0.71f, 0.76f, 0.85f};
            // Half of the 20 images are partly filled, so both ways of drawing an image are timed.
            img.filled = i % 4 == 0;
            img.fill_amount = 0.6f;
        }
    }

    renderer.draw(w);  // warm-up: shapes the texts, makes the textures
    const int frames = 60;
    // Read after the warm-up draw, so the first shaping of each text is left out of the count.
    uint64_t shaped_before = text.shape_count();
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) renderer.draw(w);
    auto t1 = std::chrono::steady_clock::now();
    uint64_t shaped = (text.shape_count() - shaped_before) / frames;
    double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
    std::printf("render_frame: %.3f ms per frame (%d sprites, %d ui elements, %d texts drawn)\n",
                ms, renderer.stats().sprites, renderer.stats().ui_elements, renderer.stats().texts);
    std::printf("render_frame: shaping calls per unchanged frame: %llu\n",
                (unsigned long long)shaped);
    // Only repeated shaping fails the run; the frame time is printed but not judged.
    return shaped == 0 ? 0 : 1;
}
