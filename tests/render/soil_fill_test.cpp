// Software drawing fills a terrain's soil itself: each screen column is the soil tile's column
// under it, started at the surface and wrapping at the tile's height. It must look like the
// triangles SDL fills for the GPU path, end where the band ends, and leave no seam between the
// tile rows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/terrain.hpp"
#include "tests/render/render_fixture.hpp"
#include "tests/render/target_pixels.hpp"

namespace zl::render_test {
namespace {

// 40 x 40 px in four colours, so a tile placed off by a row or a column, mirrored or stretched
// shows.
SDL_Surface* soil_quarters() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_ARGB8888);
    const Uint32 colours[4] = {
        SDL_MapRGBA(s->format, 200, 40, 40, 255), SDL_MapRGBA(s->format, 40, 40, 200, 255),
        SDL_MapRGBA(s->format, 220, 200, 40, 255), SDL_MapRGBA(s->format, 40, 40, 40, 255)};
    for (int y = 0; y < 40; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < 40; ++x) row[x] = colours[(x >= 20) + 2 * (y >= 20)];
    }
    return s;
}

struct SoilFill : RenderFixture {
    Terrain& add_ground(std::vector<Vec2> points, float depth, Color tint) {
        testkit::register_engine_types();
        auto& o = world().create("ground");
        auto& t = o.add<Terrain>();
        t.points = std::move(points);
        t.smooth = 4;
        t.soil_sprite = "soil";
        t.soil_tile = 1.3f;
        t.depth = depth;
        t.soil_color = tint;
        t.grass_up = t.grass_down = 0;  // the soil alone
        t.attach();
        return t;
    }
    std::vector<Uint32> draw(bool own) {
        Renderer r(target.renderer(), nullptr, &sprites);
        r.set_own_soil(own);
        r.draw(world());
        fills = r.stats().soil_fills;
        return pixels(target);
    }
    int fills = 0;
};

TEST_F(SoilFill, FollowsTheSurfaceTileByTileAndEndsWhereTheBandEnds) {
    sprites.add_sprite("soil", soil_quarters(), {0.5f, 0.5f}, 40);
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        float depth;
        Color tint;
        Vec2 camera;
    } cases[] = {
        {"hills wider than the view",
         {{-12, -1}, {-4, 1.5f}, {0, -2}, {5, 2.2f}, {12, 0}},
         30,
         {1, 1, 1, 1},
         {0.37f, 0.21f}},
        // Both ends and the bottom in view: nothing drawn past them.
        {"a short mound, tinted",
         {{-4, -2}, {0, 1}, {3.5f, -1.5f}},
         1.2f,
         {0.5f, 1, 0.8f, 1},
         {0, 0}},
        {"a surface above the screen's top", {{-12, 7}, {12, 6}}, 30, {1, 1, 1, 1}, {0, -0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().clear_scene();
        add_camera(c.camera);
        Terrain& t = add_ground(c.points, c.depth, c.tint);
        const std::vector<Uint32> ref = draw(false);
        EXPECT_EQ(fills, 0);
        const std::vector<Uint32> own = draw(true);
        EXPECT_EQ(fills, 1);

        // Where each pixel's middle falls: over the surface or past the band, the camera's
        // green; in the soil, the tile's quarter at its place along x and its depth under the
        // surface, tinted.
        SDL_Surface* tile = soil_quarters();
        auto expected = [&](float px, float py) -> Uint32 {
            const float wx = c.camera.x + (px - 640) / 72, wy = c.camera.y - (py - 360) / 72;
            float top = 0;
            if (wx < t.min_x() || wx > t.max_x() || !t.height_at(wx, top) || wy >= top ||
                wy <= t.bottom())
                return 0x00FF00u;
            const float u = wx / 1.3f - std::floor(wx / 1.3f);
            const float v = (top - wy) / 1.3f - std::floor((top - wy) / 1.3f);
            const Uint32 texel = static_cast<const Uint32*>(
                tile->pixels)[std::min(39, int(v * 40)) * 40 + std::min(39, int(u * 40))];
            auto mod = [](Uint32 x, int shift, float k) {
                return Uint32(((x >> shift) & 0xFFu) * unsigned(std::lround(k * 255)) / 255u)
                       << shift;
            };
            return mod(texel, 16, c.tint.r) | mod(texel, 8, c.tint.g) | mod(texel, 0, c.tint.b);
        };
        int wrong = 0, soil = 0, unlike_sdl = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) {
                const Uint32 got = own[size_t(y) * 1280 + size_t(x)] & 0xFFFFFFu;
                const Uint32 want = expected(float(x) + 0.5f, float(y) + 0.5f);
                if (want != 0x00FF00u) ++soil;
                // Within a pixel of an edge either side may be right.
                if (got != want && got != expected(float(x) - 0.5f, float(y) + 0.5f) &&
                    got != expected(float(x) + 1.5f, float(y) + 0.5f) &&
                    got != expected(float(x) + 0.5f, float(y) - 0.5f) &&
                    got != expected(float(x) + 0.5f, float(y) + 1.5f))
                    ++wrong;
                if (got != (ref[size_t(y) * 1280 + size_t(x)] & 0xFFFFFFu)) ++unlike_sdl;
            }
        SDL_FreeSurface(tile);
        EXPECT_GT(soil, 20000) << "hardly any soil in the picture";
        EXPECT_EQ(wrong, 0);
        // SDL's triangles sample a texel or two off now and then, leave a seam between some tile
        // rows and cut the last row at the band's bottom short; the rest is the same picture.
        EXPECT_LT(unlike_sdl, soil / 8) << "far from the triangles' picture";
    }
}

}  // namespace
}  // namespace zl::render_test
