// Software drawing turns a rotated sprite itself, to its angle rounded to the whole degree, and
// keeps the turned copy once the sprite held that angle for two frames: the turn must land where
// SDL's own rotated draw puts the sprite and look like it, and the kept copy must be the fresh
// turn byte for byte.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/render/render_fixture.hpp"
#include "tests/render/target_pixels.hpp"

namespace zl::render_test {
namespace {

// 120 x 80 px in four colours, with a see-through corner, so a misplaced, mirrored or wrongly
// turned copy shows.
SDL_Surface* quarters() {
    return quarter_surface(120, 80, {{255, 0, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {}});
}

// The middle of what is not the green background.
Vec2 centroid(const std::vector<Uint32>& px, int w) {
    double sx = 0, sy = 0, n = 0;
    for (size_t i = 0; i < px.size(); ++i)
        if ((px[i] & 0xFFFFFFu) != 0x00FF00u) {
            sx += double(i % size_t(w));
            sy += double(i / size_t(w));
            ++n;
        }
    return n > 0 ? Vec2{float(sx / n), float(sy / n)} : Vec2{-1, -1};
}

using RotatedCache = RenderFixture;

TEST_F(RotatedCache, KeptCopiesLandWhereTheRotatedDrawWasAndLookLikeIt) {
    add_camera();
    // Pivot off the middle, so the copy's place depends on turning about the right point.
    sprites.add_sprite("quarters", quarters(), {0.2f, 0.3f}, 100);
    struct Case {
        float degrees;
        bool flip_x;
        Vec2 scale;
        Vec2 pos;
    } cases[] = {
        {37, false, {1, 1}, {0, 0}},
        {-120, false, {1, 1}, {1.3f, -0.71f}},
        {200, true, {1, 1}, {-2.05f, 1.1f}},
        {90, false, {1.5f, 0.8f}, {0.4f, 0.4f}},
        {37 + 720, false, {-1, 1}, {3, -2}},
        {143.4f, false, {1, -1}, {-4.4f, -1.37f}},
        {180, false, {1, -1}, {-4.4f, -1.37f}},
        {37.3f, false, {1, 1}, {2.4f, 1.37f}},
        {-30.45f, false, {1, -1}, {-4.4f, -1.37f}},
        {3, true, {2.2f, 2.2f}, {0.13f, 0.07f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.degrees << " degrees, flip " << c.flip_x
                                          << ", scale " << c.scale.x << "x" << c.scale.y);
        world().clear_scene();
        add_camera();
        auto& sr = add_sprite("turned", "quarters", c.pos);
        sr.flip_x = c.flip_x;
        sr.object().set_local_rotation(c.degrees);
        sr.object().set_local_scale(c.scale);
        Renderer sdl_turns(target.renderer(), nullptr, &sprites);
        sdl_turns.set_own_turns(false);
        sdl_turns.draw(world());
        const std::vector<Uint32> first = pixels(target);  // SDL turns the sprite as it draws
        Renderer r(target.renderer(), nullptr, &sprites);
        r.draw(world());
        const std::vector<Uint32> fresh = pixels(target);  // turned for this frame only
        r.draw(world());
        const std::vector<Uint32> cached = pixels(target);  // the kept copy
        EXPECT_EQ(cached, fresh) << "the kept copy differs from the fresh turn";
        r.draw(world());
        EXPECT_EQ(pixels(target), cached) << "kept copies differ from frame to frame";
        Vec2 a = centroid(first, 1280), b = centroid(cached, 1280);
        // Each places the turned box on whole pixels in its own way: within a pixel and a half.
        EXPECT_NEAR(a.x, b.x, 1.5) << "the copy landed elsewhere";
        EXPECT_NEAR(a.y, b.y, 1.5) << "the copy landed elsewhere";
        // Edges may move by a pixel (the angle is rounded to a degree, the place to a pixel): each
        // pixel is held to the nearest match among its own and its neighbours in SDL's picture.
        auto diff = [](Uint32 p, Uint32 q) {
            int d = 0;
            for (int sh : {0, 8, 16}) d += std::abs(int((p >> sh) & 255) - int((q >> sh) & 255));
            return d;
        };
        const int W = 1280, H = 720;
        long total = 0;
        size_t far = 0, drawn = 0;
        for (int y = 1; y + 1 < H; ++y)
            for (int x = 1; x + 1 < W; ++x) {
                const size_t i = size_t(y) * W + size_t(x);
                int d = 1 << 30;
                for (int oy = -1; oy <= 1; ++oy)
                    for (int ox = -1; ox <= 1; ++ox)
                        d = std::min(d,
                                     diff(cached[i], first[size_t(y + oy) * W + size_t(x + ox)]));
                total += d;
                far += d > 96;
                drawn += (first[i] & 0xFFFFFFu) != 0x00FF00u;
            }
        ASSERT_GT(drawn, 3000u);
        EXPECT_LT(double(far) / double(drawn), 0.06) << "pixels far off";
        EXPECT_LT(double(total) / double(drawn), 20.0) << "mean difference per drawn pixel";
    }
}

// A kept copy holds only the pixels that show: a sprite's clear margin (and the corners of a
// turned box) take no memory, and the picture is the one drawn without the copy.
TEST_F(RotatedCache, KeptCopiesHoldOnlyWhatShows) {
    // 200 x 100 px, clear but for a 60 x 40 px block off the middle.
    SDL_Surface* framed = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(framed, nullptr, 0);
    const SDL_Rect block{120, 20, 60, 40};
    SDL_FillRect(framed, &block, SDL_MapRGBA(framed->format, 0, 0, 255, 255));
    sprites.add_sprite("framed", framed, {0.5f, 0.5f}, 100);
    for (float degrees : {0.0f, 30.0f, 200.0f}) {
        SCOPED_TRACE(::testing::Message() << degrees << " degrees");
        world().clear_scene();
        add_camera();
        auto& sr = add_sprite("framed", "framed", {0.3f, -0.2f});
        sr.object().set_local_rotation(degrees);
        Renderer sdl_turns(target.renderer(), nullptr, &sprites);
        sdl_turns.set_own_turns(false);
        sdl_turns.draw(world());
        const std::vector<Uint32> uncopied = pixels(target);  // upright: SDL scales it as it draws
        Renderer r(target.renderer(), nullptr, &sprites);
        r.draw(world());
        const std::vector<Uint32> fresh = pixels(target);
        r.draw(world());
        const std::vector<Uint32> kept = pixels(target);
        // The whole box would be 144 x 72 px (turned: more); the block is 43 x 28.
        EXPECT_GT(r.kept_copy_bytes(), 0u);
        EXPECT_LT(r.kept_copy_bytes(), size_t(60 * 45 * 4)) << "the clear margin was kept";
        if (degrees != 0) {
            EXPECT_EQ(kept, fresh) << "the kept copy differs from the fresh turn";
        }
        // Where the block shows, against the picture drawn with no copy.
        auto box_of = [](const std::vector<Uint32>& px) {
            int x0 = 1280, y0 = 720, x1 = -1, y1 = -1;
            for (int y = 0; y < 720; ++y)
                for (int x = 0; x < 1280; ++x)
                    if ((px[size_t(y) * 1280 + size_t(x)] & 0xFFu) > 128)  // blue enough
                        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                        y1 = std::max(y1, y);
            return std::vector<int>{x0, y0, x1, y1};
        };
        const std::vector<int> a = box_of(uncopied), b = box_of(kept);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[size_t(i)], b[size_t(i)], 1) << "edge " << i;
    }
}

// Scaled past any screen's reach, a sprite keeps no copy (its pixels would not fit an int) and is
// still drawn, turned or not.
TEST_F(RotatedCache, ASpriteScaledPastTheScreenIsDrawnWithoutACopy) {
    add_camera();
    sprites.add_sprite("block", solid(40, 40, kBlue), {0.5f, 0.5f}, 100);
    auto& sr = add_sprite("huge", "block", {0, 0});
    sr.object().set_local_scale({3e8f, 3e8f});
    for (float degrees : {0.0f, 30.0f}) {
        SCOPED_TRACE(degrees);
        sr.object().set_local_rotation(degrees);
        for (int frame = 0; frame < 3; ++frame) renderer->draw(world());
        EXPECT_EQ(renderer->stats().sprites, 1);
    }
}

// Turned copies take at most their 12 MiB share of the copies kept; copies no longer drawn are
// let go after a while and their room is there again for new angles.
TEST_F(RotatedCache, TurnedCopiesStopAtTheirShareAndFreedOnesMakeRoom) {
    add_camera();
    sprites.add_sprite("big", solid(400, 400, kBlue), {0.5f, 0.5f}, 100);
    auto& sr = add_sprite("big", "big", {0, 0});
    constexpr size_t kShare = 12u << 20;
    size_t biggest = 0;
    int refused = 0;
    for (int degrees = 1; degrees <= 40; ++degrees) {
        sr.object().set_local_rotation(float(degrees) * 2);
        const size_t before = renderer->kept_copy_bytes();
        renderer->draw(world());
        renderer->draw(world());
        const size_t grew = renderer->kept_copy_bytes() - before;
        biggest = std::max(biggest, grew);
        if (grew == 0) ++refused;
        ASSERT_LE(renderer->kept_copy_bytes(), kShare) << degrees * 2 << " degrees";
    }
    ASSERT_GT(biggest, 0u);
    EXPECT_GT(refused, 0) << "40 turns of a big sprite should pass the share";
    EXPECT_GT(renderer->kept_copy_bytes() + biggest, kShare) << "stopped short of the share";

    sr.object().set_active(false);
    for (int frame = 0; frame < 100; ++frame) renderer->draw(world());
    EXPECT_EQ(renderer->kept_copy_bytes(), 0u) << "copies not drawn for 100 frames still kept";
    sr.object().set_active(true);
    sr.object().set_local_rotation(101);
    renderer->draw(world());
    renderer->draw(world());
    EXPECT_GT(renderer->kept_copy_bytes(), 0u) << "the freed copies' room was not given back";
}

}  // namespace
}  // namespace zl::render_test
