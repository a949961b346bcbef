// Terrain: the sampled line is the physics ground and the drawn band's top.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/terrain.hpp"
#include "engine/testing/harness.hpp"

using namespace zl;

namespace {

TEST(TerrainSpline, KeepsControlPointsAndNeverRunsBackInX) {
    std::vector<Vec2> pts{{0, 0}, {1, 3}, {1.2f, -2}, {5, 0}};
    std::vector<Vec2> s = sample_spline(pts, 6);
    // Three spans, each its control point and six samples, make 21, and the last control point
    // closes the line at 22. Control point i therefore sits at index i * 7.
    ASSERT_EQ(s.size(), 3 * 7 + 1u);
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(s[i * 7], pts[i]);
    for (size_t i = 1; i < s.size(); ++i) EXPECT_GE(s[i].x, s[i - 1].x) << i;
    EXPECT_EQ(sample_spline(pts, 0), pts);
}

struct TerrainWorld : ::testing::Test {
    testkit::Harness h{{}};
    Terrain* t = nullptr;
    void SetUp() override {
        testkit::register_engine_types();
        GameObject& g = h.world().create("ground");
        g.set_position({10, 1});
        t = &g.add<Terrain>();
        // The points are relative to the object at (10, 1), so the world line runs (0, 1), (10,
        // 3), (20, 1). They are set before attach().
        t->points = {{-10, 0}, {0, 2}, {10, 0}};
        t->attach();
        h.step(1);
    }
};

TEST_F(TerrainWorld, HeightFollowsTheWorldLineAndABallRestsOnIt) {
    float y = 0;
    ASSERT_TRUE(t->height_at(10, y));
    EXPECT_FLOAT_EQ(y, 3);  // the peak, lifted by the object's position
    ASSERT_TRUE(t->height_at(15, y));
    EXPECT_FLOAT_EQ(y, 2);
    EXPECT_FALSE(t->height_at(25, y)) << "past the end";

    GameObject& ball = h.world().create("ball");
    ball.set_position({15, 6});
    ball.add<Rigidbody>();
    auto& c = ball.add<CircleCollider>();
    c.radius = 0.25f;
    c.attach();
    h.step(120);
    // It rolls down the slope, on top of it.
    float ground = 0;
    ASSERT_TRUE(t->height_at(ball.position().x, ground));
    // The centre should sit about one radius, 0.25, over the line. The tolerance leaves room for
    // the slope, where the vertical gap is a little more than the radius.
    EXPECT_NEAR(ball.position().y - ground, 0.25f, 0.1f) << "solid from above, not fallen through";
}

// Points that turn back in x are refused when the terrain wakes, as the content check refuses
// them: logged, and the terrain is left out (no ground to stand on) rather than handed to the
// physics as a chain that folds over itself.
TEST(TerrainOutOfOrder, IsLeftOutWithAnErrorAndHoldsNothing) {
    testkit::register_engine_types();
    testkit::Harness h{{}};
    log::set_quiet(true);
    const int before = log::count(log::Level::Error);
    GameObject& g = h.world().create("ground");
    g.set_active(false);
    Terrain& t = g.add<Terrain>();
    t.points = {{-10, 0}, {5, 1}, {-5, 0}, {10, 0}};
    g.set_active(true);
    GameObject& ball = h.world().create("ball");
    ball.set_position({0, 3});
    ball.add<Rigidbody>();
    ball.add<CircleCollider>().attach();
    h.step(90);
    log::set_quiet(false);
    EXPECT_GT(log::count(log::Level::Error), before);
    EXPECT_TRUE(t.points.empty());
    EXPECT_TRUE(t.surface().empty());
    EXPECT_LT(ball.position().y, -5) << "nothing solid where the terrain would be";
}

}  // namespace
