// Sprites laid side by side, as the road, pavement and backdrop tiles are, meet exactly on screen
// wherever the camera puts their shared edge: no column between two tiles shows what is behind.
#include "tests/render/render_fixture.hpp"

namespace zl::render_test {
namespace {

using TileSeam = RenderFixture;

TEST_F(TileSeam, NeighbouringTilesLeaveNoColumnUncovered) {
    // 100 x 50 px at 100 px per unit, pivot on the left edge: one unit wide times the scale.
    sprites.add_sprite("tile", solid(100, 50, kRed), {0, 0.5f}, 100);
    struct Case {
        float scale;  // the tiles' width in units
        float x;      // the first tile's left edge, units
    } cases[] = {{1, 0},        {1, 0.37f},    {1.3f, 0.37f},  {1.3f, -2.11f},
                 {2.77f, 0.5f}, {0.61f, 1.9f}, {3.05f, -4.49f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tiles " << c.scale << " units wide from x " << c.x);
        world().clear_scene();
        add_camera();  // 72 px per unit, x 0 at column 640
        for (int i = 0; i < 3; ++i) {
            auto& sr = add_sprite("tile" + std::to_string(i), "tile", {c.x + c.scale * i, 0});
            sr.object().set_local_scale({c.scale, 1});
        }
        Renderer r(target.renderer(), nullptr, &sprites);
        const int left = int(std::ceil(640 + c.x * 72)) + 1;
        const int right = int(std::floor(640 + (c.x + 3 * c.scale) * 72)) - 1;
        // The first frame scales as it draws, later ones draw kept copies: both must close up.
        for (int frame = 0; frame < 3; ++frame) {
            r.draw(world());
            for (int x = std::max(left, 0); x <= std::min(right, 1279); ++x)
                ASSERT_TRUE(same(target.pixel(x, 360), kRed, 0))
                    << "column " << x << " on frame " << frame << " is "
                    << str(target.pixel(x, 360));
        }
    }
}

}  // namespace
}  // namespace zl::render_test
