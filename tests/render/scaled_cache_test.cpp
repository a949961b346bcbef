// Software drawing keeps each sprite scaled to its size on screen after its second frame: those
// frames must look like the first ones, which scale every sprite as they draw it, and must come
// out the same byte for byte every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "engine/core/registry.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "tests/render/target_pixels.hpp"

namespace {

using zl::render_test::pixels;

TEST(ScaledSpriteCache, CachedFramesLookLikeScaledOnesAndRepeatExactly) {
    zulan::register_game_types(zl::Registry::global());
    for (const char* scene : {"ride_1", "menu"}) {
        SCOPED_TRACE(scene);
        zl::testkit::Harness h;
        h.world().input().screen_size = {1280, 720};
        ASSERT_TRUE(h.load(scene));
        h.step(90);
        h.world().time().time_scale = 0;  // the same picture from here on
        h.step(2);
        zl::OffscreenTarget target(1280, 720);
        ASSERT_TRUE(target.ok());
        zl::Renderer r(target.renderer());
        r.draw(h.world());
        const std::vector<Uint32> first = pixels(target);  // every sprite scaled as drawn
        r.draw(h.world());
        r.draw(h.world());
        const std::vector<Uint32> cached = pixels(target);  // from the kept copies
        r.draw(h.world());
        EXPECT_EQ(pixels(target), cached) << "cached frames differ from each other";
        // Rounding to whole pixels may move an edge by one pixel: compare channel by channel.
        long total = 0;
        size_t far = 0;
        for (size_t i = 0; i < first.size(); ++i) {
            int d = 0;
            for (int sh : {0, 8, 16})
                d += std::abs(int((first[i] >> sh) & 255) - int((cached[i] >> sh) & 255));
            total += d;
            far += d > 96;
        }
        EXPECT_LT(double(total) / double(first.size()), 2.0) << "mean difference per pixel";
        EXPECT_LT(double(far) / double(first.size()), 0.01) << "pixels far off";
    }
}

// While the camera zooms (the score level's, easing out at speed) every world sprite wants a new
// size on every frame. Drawn from a kept copy of nearly that size, stretched the rest of the
// way, each frame must look like the same frame drawn with copies made at its exact sizes.
TEST(ScaledSpriteCache, AZoomingCameraDrawsFromNearbyCopiesThatLookLikeExactOnes) {
    zulan::register_game_types(zl::Registry::global());
    zl::testkit::Harness h;
    h.world().input().screen_size = {1280, 720};
    ASSERT_TRUE(h.load("score_3"));
    h.step(30);
    h.world().time().time_scale = 0;
    h.step(2);
    zl::Camera* cam = zl::Camera::main(h.world());
    ASSERT_NE(cam, nullptr);
    zl::OffscreenTarget target(1280, 720), exact_target(1280, 720);
    zl::Renderer zooming(target.renderer());
    const float start = cam->orthographic_size;
    for (int frame = 0; frame < 24; ++frame) {
        SCOPED_TRACE(frame);
        cam->orthographic_size = start * (1 + 0.004f * float(frame));
        zooming.draw(h.world());
        zl::Renderer exact(exact_target.renderer());
        exact.draw(h.world());
        const std::vector<Uint32> got = pixels(target), want = pixels(exact_target);
        long total = 0;
        size_t far = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            int d = 0;
            for (int sh : {0, 8, 16})
                d += std::abs(int((got[i] >> sh) & 255) - int((want[i] >> sh) & 255));
            total += d;
            far += d > 96;
        }
        EXPECT_LT(double(total) / double(got.size()), 3.0) << "mean difference per pixel";
        EXPECT_LT(double(far) / double(got.size()), 0.02) << "pixels far off";
    }
}

}  // namespace
