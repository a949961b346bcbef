// Software drawing fills a terrain's bands itself: each screen column is the tile's column under
// it, the soil started at the surface and wrapping at the tile's height down to the band's
// bottom, the grass one tile from over the surface to under it, see-through where its tile is.
// The picture must be where the surface puts it, end where the bands end, leave no seam between
// the tile rows, and look like the triangles SDL fills for the GPU path.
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
    return quarter_surface(
        40, 40, {{200, 40, 40, 255}, {40, 40, 200, 255}, {220, 200, 40, 255}, {40, 40, 40, 255}});
}

// 40 x 20 px: clear in its top quarter, then two colours side by side.
SDL_Surface* grass_strip() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    const Uint32 colours[3] = {SDL_MapRGBA(s->format, 250, 250, 250, 255),
                               SDL_MapRGBA(s->format, 250, 120, 200, 255),
                               SDL_MapRGBA(s->format, 0, 0, 0, 0)};
    for (int y = 0; y < 20; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < 40; ++x) row[x] = colours[y < 5 ? 2 : (x >= 20)];
    }
    return s;
}

struct SoilFill : RenderFixture {
    Terrain& add_ground(std::vector<Vec2> points, float depth, Color tint, bool grass) {
        testkit::register_engine_types();
        auto& o = world().create("ground");
        auto& t = o.add<Terrain>();
        t.points = std::move(points);
        t.smooth = 4;
        t.soil_sprite = "soil";
        t.soil_tile = 1.3f;
        t.depth = depth;
        t.soil_color = tint;
        if (grass) {
            t.grass_sprite = "grass";
            t.grass_tile = 0.9f;
            t.grass_up = 0.3f;
            t.grass_down = 0.25f;
        } else {
            t.grass_up = t.grass_down = 0;  // the soil alone
        }
        t.attach();
        return t;
    }
    std::vector<Uint32> draw(bool own) {
        Renderer r(target.renderer(), nullptr, &sprites);
        r.set_own_soil(own);
        r.draw(world());
        fills = r.stats().band_fills;
        return pixels(target);
    }
    int fills = 0;
};

TEST_F(SoilFill, FollowsTheSurfaceTileByTileAndEndsWhereTheBandEnds) {
    sprites.add_sprite("soil", soil_quarters(), {0.5f, 0.5f}, 40);
    sprites.add_sprite("grass", grass_strip(), {0.5f, 0.5f}, 40);
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        float depth;
        Color tint;
        Vec2 camera;
        bool grass;
    };
    const std::vector<Vec2> hills{{-12, -1}, {-4, 1.5f}, {0, -2}, {5, 2.2f}, {12, 0}};
    const Case cases[] = {
        {"hills wider than the view", hills, 30, {1, 1, 1, 1}, {0.37f, 0.21f}, false},
        {"the same hills with grass", hills, 30, {1, 1, 1, 1}, {0.37f, 0.21f}, true},
        // Both ends and the bottom in view: nothing drawn past them.
        {"a short mound, tinted, with grass",
         {{-4, -2}, {0, 1}, {3.5f, -1.5f}},
         1.2f,
         {0.5f, 1, 0.8f, 1},
         {0, 0},
         true},
        {"a surface above the screen's top",
         {{-12, 7}, {12, 6}},
         30,
         {1, 1, 1, 1},
         {0, -0.4f},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().clear_scene();
        add_camera(c.camera);
        Terrain& t = add_ground(c.points, c.depth, c.tint, c.grass);
        const std::vector<Uint32> ref = draw(false);
        EXPECT_EQ(fills, 0);
        const std::vector<Uint32> own = draw(true);
        EXPECT_EQ(fills, c.grass ? 2 : 1);

        // Where each pixel's middle falls: in the grass strip where its tile shows, the strip's
        // texel; over the surface or past the band, the camera's green; in the soil, the tile's
        // quarter at its place along x and its depth under the surface, tinted.
        SDL_Surface* tile = soil_quarters();
        SDL_Surface* strip = grass_strip();
        auto expected = [&](float px, float py) -> Uint32 {
            const float wx = c.camera.x + (px - 640) / 72, wy = c.camera.y - (py - 360) / 72;
            float top = 0;
            if (wx < t.min_x() || wx > t.max_x() || !t.height_at(wx, top)) return 0x00FF00u;
            if (c.grass && wy < top + t.grass_up && wy > top - t.grass_down) {
                const float u = wx / 0.9f - std::floor(wx / 0.9f);
                const float v = (top + t.grass_up - wy) / (t.grass_up + t.grass_down);
                const Uint32 texel = static_cast<const Uint32*>(
                    strip->pixels)[std::min(19, int(v * 20)) * 40 + std::min(39, int(u * 40))];
                if (texel >> 24) return texel & 0xFFFFFFu;
            }
            if (wy >= top || wy <= t.bottom()) return 0x00FF00u;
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
        int wrong = 0, soil = 0, unlike_sdl = 0, sdl_grass = 0;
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
                const Uint32 sdl = ref[size_t(y) * 1280 + size_t(x)] & 0xFFFFFFu;
                if (got != sdl) ++unlike_sdl;
                if (sdl == 0xFAFAFAu || sdl == 0xFA78C8u) ++sdl_grass;
            }
        SDL_FreeSurface(tile);
        SDL_FreeSurface(strip);
        EXPECT_GT(soil, 20000) << "hardly any soil in the picture";
        EXPECT_EQ(wrong, 0);
        // SDL's triangles sample a texel or two off now and then, leave a seam between some tile
        // rows and cut the last row at the band's bottom short; the rest is the same picture.
        EXPECT_LT(unlike_sdl, soil / 8) << "far from the triangles' picture";
        // A column that ends on a tile's edge, rounded past it, once made SDL refuse the whole
        // grass band.
        if (c.grass) {
            EXPECT_GT(sdl_grass, 3000) << "the triangles drew no grass";
        }
    }
}

// A camera that holds its scale draws the band from pieces kept from frame to frame rather than
// filling it again. The pieces sit on a grid of whole pixels fixed to the world, so a view that
// lies on that grid must show what that frame's own fill shows (but for a texel row where the
// fill's running count and the piece's own start round apart); a view between grid pixels shows
// the same picture moved to the nearest one. A small zoom stretches the pieces it has.
TEST_F(SoilFill, KeptPiecesShowWhatEachFramesOwnFillShowsAsTheViewScrolls) {
    sprites.add_sprite("soil", soil_quarters(), {0.5f, 0.5f}, 40);
    sprites.add_sprite("grass", grass_strip(), {0.5f, 0.5f}, 40);
    Camera& cam = add_camera();
    add_ground({{-30, -1}, {-4, 1.5f}, {0, -2}, {5, 2.2f}, {30, 0}}, 30, {1, 1, 1, 1}, true);
    Renderer kept(target.renderer(), nullptr, &sprites);
    int pieced = 0;
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        // Scrolls right and down by whole pixels of the 72 px a unit; frame 6 zooms.
        cam.object().set_position({float(27 + 44 * frame) / 72, float(15 - 9 * frame) / 72});
        cam.orthographic_size = frame == 6 ? 5.3f : 5.0f;
        const std::vector<Uint32> fill = draw(true);
        kept.draw(world());
        const std::vector<Uint32> got = pixels(target);
        if (kept.stats().band_pieces > 0) ++pieced;
        // A few dozen pixels of scroll bring in a few new pieces at the edges, not a new band.
        if (frame > 1 && frame < 6) {
            EXPECT_LT(kept.stats().band_pieces_made * 2, kept.stats().band_pieces)
                << "the band's pieces made again while the view only scrolled";
        }

        auto at = [&](const std::vector<Uint32>& px, int x, int y) {
            return px[size_t(std::clamp(y, 0, 719)) * 1280 + size_t(std::clamp(x, 0, 1279))] &
                   0xFFFFFFu;
        };
        int differ = 0, unexplained = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) {
                const Uint32 g = at(got, x, y);
                if (g == at(fill, x, y)) continue;
                ++differ;
                bool near = false;
                // The zoomed frame's pieces are stretched from the scale before, nearest pixel:
                // the picture may move by a pixel or two (a seam would leave the camera's green).
                const int reach = frame == 6 ? 2 : 0;
                for (int dy = -1 - reach; dy <= 1 + reach && !near; ++dy)
                    for (int dx = -reach; dx <= reach && !near; ++dx)
                        near = g == at(fill, x + dx, y + dy);
                if (!near) ++unexplained;
            }
        if (frame == 6) {
            EXPECT_GT(kept.stats().band_pieces, 0) << "a zoom filled the band anew";
            EXPECT_LT(unexplained, 1280 * 720 / 500) << "the stretched pieces are off";
            continue;
        }
        EXPECT_EQ(unexplained, 0) << "a pixel neither the fill's nor a texel row off";
        EXPECT_LT(differ, 200) << "the kept pieces' picture is not the fill's";
    }
    EXPECT_GE(pieced, 9) << "the band was filled again on frames that could copy kept pieces";
}

}  // namespace
}  // namespace zl::render_test
