// The endless backdrop: parallax layers, tiled layers on the camera, leapfrogging road segments and
// spinning wheels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/content.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/game_types.hpp"
#include "game/ride/ParalloxBG.hpp"
#include "game/ride/bg.hpp"
#include "game/ride/repet_bg.hpp"
#include "game/ride/rotate_Wheel.hpp"

using namespace zl;

namespace {

struct BackdropTest : ::testing::Test {
    testkit::Harness h{{}};
    void SetUp() override { zulan::register_game_types(Registry::global()); }
    void TearDown() override { log::set_quiet(false); }

    // A sprite `width` units wide (placeholder of that size) on a new root object.
    GameObject& sprite(const char* name, float width, Vec2 at = {}, float z = 0) {
        GameObject& o = h.world().create(name);
        o.set_position(at, z);
        auto& sr = o.add<SpriteRenderer>();
        sr.size = {width, 2};
        return o;
    }
};

// --- parallax layers ---

struct Parallax : BackdropTest {
    GameObject* cam = nullptr;
    zulan::ParalloxBG* layer = nullptr;
    // A 4-unit sprite at x 0 (y 1.5, z 2) following half the camera's motion.
    void make(float share = 0.5f) {
        cam = &h.world().create("Main Camera");
        GameObject& o = sprite("hills", 4, {0, 1.5f}, 2);
        auto p = std::make_shared<zulan::ParalloxBG>();
        p->cam = cam->ref();
        p->parallxeffect = share;
        o.add_component(p, Registry::global().of<zulan::ParalloxBG>());
        layer = p.get();
        h.step();  // start
    }
};

TEST_F(Parallax, MeasuresItselfAndFollowsItsShareOfTheCamera) {
    make(0.25f);
    EXPECT_FLOAT_EQ(layer->lenght, 4);
    EXPECT_FLOAT_EQ(layer->startpos, 0);
    cam->set_position({4, 3});
    layer->fixed_update();
    GameObject& o = layer->object();
    EXPECT_FLOAT_EQ(o.position().x, 1) << "a quarter of the camera's 4 units";
    EXPECT_FLOAT_EQ(o.position().y, 1.5f);
    EXPECT_FLOAT_EQ(o.z(), 2);
    EXPECT_FLOAT_EQ(layer->startpos, 0) << "the window (3) is within one width of the base";
}

TEST_F(Parallax, HopsThreeWidthsAheadOrBack) {
    struct Case {
        const char* what;
        float cam_x;
        float startpos_after;
    };
    // With share 0.5 the layer's window is at t = cam x / 2, against base 0 and width 4.
    const Case cases[] = {
        {"inside the window", 6, 0},
        {"just past the front edge", 8.2f, 12},
        {"far past: still one hop per step", 40, 12},
        {"one width behind: where a copy lands that just hopped ahead", -8.2f, 0},
        {"just over two widths behind", -16.2f, -12},
        {"far behind: one hop per step", -40, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        cam->set_position({c.cam_x, 0});
        layer->fixed_update();
        EXPECT_FLOAT_EQ(layer->startpos, c.startpos_after);
        EXPECT_FLOAT_EQ(layer->object().position().x, c.cam_x * 0.5f)
            << "the move uses the base from before the hop";
        h.world().destroy_immediate(layer->object());
        h.world().destroy_immediate(*cam);
    }
}

TEST_F(Parallax, CatchesUpStepByStepInPhysicsSteps) {
    make();
    cam->set_position({30, 0});  // window at 15: five widths ahead of base 0
    h.step(1, 0.02f);
    // Physics steps: base 0 -> 12 (t 15 > 4), then stays (15 < 16 and 15 > 8).
    h.step(5, 0.02f);
    EXPECT_FLOAT_EQ(layer->startpos, 12);
    EXPECT_FLOAT_EQ(layer->object().position().x, 27);
}

TEST_F(Parallax, WithoutACameraItStaysPut) {
    GameObject& o = sprite("hills", 4, {3, 0});
    o.add<zulan::ParalloxBG>().parallxeffect = 0.5f;
    h.step(3, 0.02f);
    EXPECT_FLOAT_EQ(o.position().x, 3);
}

// --- tiled layers on the camera ---

// Reference damped step (the usual critically damped spring), from rest.
float smooth_step(float current, float target, float smooth_time, float dt) {
    float omega = 2 / smooth_time;
    float x = omega * dt;
    float ex = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = omega * change * dt;
    return target + (change + temp) * ex;
}

struct Tiling : BackdropTest {
    GameObject* cam = nullptr;
    zulan::repet_bg* rep = nullptr;
    // The default screen (1280 x 720) and orthographic size 5 show 17.78 x 10 units: half width
    // 8.89. A 4-unit sprite with overlap 0.5 makes tiles 3.5 apart: ceil(17.78 / 3.5) + 1 = 7.
    void make(std::vector<GameObject*> layers, float choke = 0.5f, float scroll = 0,
              bool camera = true) {
        cam = &h.world().create("Main Camera");
        if (camera) cam->add<Camera>();
        auto r = std::make_shared<zulan::repet_bg>();
        for (auto* l : layers) r->levels.push_back(l->ref());
        r->choke = choke;
        r->scrollSpeed = scroll;
        cam->add_component(r, Registry::global().of<zulan::repet_bg>());
        rep = r.get();
    }
    static std::vector<std::string> names(GameObject& o) {
        std::vector<std::string> out;
        for (auto& c : o.children()) out.push_back(c->name);
        return out;
    }
};

TEST_F(Tiling, LaysTilesAcrossTheScreenAndStopsDrawingTheOriginal) {
    GameObject& hills = sprite("hills", 4, {0, -1}, 3);
    // A child without a sprite comes last in the hierarchy once copied into the tiles, so this
    // layer never recycles and the first layout stays to be seen.
    h.world().create("hills_child_marker").set_parent(&hills, false);
    make({&hills});
    h.step();
    EXPECT_NEAR(rep->screenBounds.x, 8.8889f, 1e-3f);
    EXPECT_NEAR(rep->screenBounds.y, 5, 1e-4f);
    // The marker was there before, the seven tiles after it.
    auto kids = names(hills);
    ASSERT_EQ(kids.size(), 8u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        GameObject* t = hills.child(size_t(i + 1));
        EXPECT_EQ(t->name, "hills" + std::to_string(i));
        EXPECT_FLOAT_EQ(t->position().x, 3.5f * float(i));
        EXPECT_FLOAT_EQ(t->position().y, -1);
        EXPECT_FLOAT_EQ(t->z(), 3);
        ASSERT_NE(t->get<SpriteRenderer>(), nullptr);
        EXPECT_FLOAT_EQ(t->get<SpriteRenderer>()->size.x, 4);
        EXPECT_EQ(t->child_count(), 1u) << "each tile copies the pattern with its children";
    }
    EXPECT_EQ(hills.get<SpriteRenderer>(), nullptr);
    // The spare pattern is gone: only the camera, the layer and the marker's copies remain.
    int roots_named_hills = 0;
    for (auto& r : h.world().roots()) roots_named_hills += r->name == "hills";
    EXPECT_EQ(roots_named_hills, 1);
}

TEST_F(Tiling, DriftsTheCameraByOneDampedStepPerFrame) {
    make({}, 0, 2.5f);
    cam->set_position({1, 4}, -10);
    const float dt = 1.0f / 60;
    float expected = 1;
    for (int i = 0; i < 30; ++i) {
        h.step(1, dt);
        expected = smooth_step(expected, expected + 2.5f, 0.3f, dt);
    }
    EXPECT_NEAR(cam->position().x, expected, 1e-3f);
    EXPECT_NEAR(cam->position().x, 1 + 30 * 2.5f * 0.005592f, 1e-3f)
        << "about 0.0056 of scrollSpeed per frame at 60 fps";
    EXPECT_FLOAT_EQ(cam->position().y, 4);
    EXPECT_FLOAT_EQ(cam->z(), -10);
}

TEST_F(Tiling, RecyclesTheFirstTileToTheFrontAndTheLastToTheBack) {
    GameObject& hills = sprite("hills", 4);
    make({&hills});
    // Tiles start at x 0, so the left half of the screen (to -8.89) fills one tile per frame,
    // each 2 x (2 - 0.5) = 3 before the first; then the layer rests.
    h.step();
    ASSERT_EQ(hills.child_count(), 7u);
    EXPECT_EQ(hills.child(0)->name, "hills6");
    EXPECT_FLOAT_EQ(hills.child(0)->position().x, -3);
    h.step(4);
    EXPECT_EQ(names(hills), (std::vector<std::string>{"hills4", "hills5", "hills6", "hills0",
                                                      "hills1", "hills2", "hills3"}));
    EXPECT_FLOAT_EQ(hills.child(0)->position().x, -9);
    EXPECT_FLOAT_EQ(hills.child(6)->position().x, 10.5f);

    // The right edge passes the last tile's (10.5 + 1.5): the first tile goes to the end.
    cam->set_position({4, 0});
    h.step();
    EXPECT_EQ(names(hills).back(), "hills4");
    EXPECT_FLOAT_EQ(hills.child(6)->position().x, 13.5f);
    EXPECT_EQ(hills.child(0)->name, "hills5");
    h.step();
    EXPECT_EQ(names(hills).back(), "hills4") << "one move per frame, and only when needed";
    EXPECT_EQ(hills.child(0)->name, "hills5");

    // The left edge passes the first tile's (-6 - 1.5): the last tile goes to the front.
    cam->set_position({-6, 0});
    h.step();
    EXPECT_EQ(hills.child(0)->name, "hills4");
    EXPECT_FLOAT_EQ(hills.child(0)->position().x, -9);
}

TEST_F(Tiling, SkipsLayersWithNoTilesAndBadInput) {
    log::set_quiet(true);
    GameObject& bare = sprite("bare", 4);
    GameObject& thin = sprite("thin", 0.4f);        // narrower than its overlap
    GameObject& plain = h.world().create("plain");  // no sprite at all
    GameObject& gone = sprite("gone", 4);
    make({&bare, &thin, &plain, &gone});
    h.world().destroy_immediate(gone);  // a level destroyed before the camera starts
    int errors = log::count(log::Level::Error);
    h.step();
    EXPECT_EQ(log::count(log::Level::Error), errors + 2);
    EXPECT_EQ(thin.child_count(), 0u);
    EXPECT_NE(thin.get<SpriteRenderer>(), nullptr) << "an untiled layer still draws";
    // Every tile of a layer destroyed: the layer is skipped from then on.
    ASSERT_GT(bare.child_count(), 0u);
    for (auto& c : std::vector(bare.children())) h.world().destroy(*c);
    h.step();
    EXPECT_EQ(bare.child_count(), 0u);
    cam->set_position({100, 0});
    h.step(3);
    EXPECT_EQ(bare.child_count(), 0u);
}

TEST_F(Tiling, WithoutACameraNothingIsTiled) {
    log::set_quiet(true);
    GameObject& hills = sprite("hills", 4);
    make({&hills}, 0.5f, 0, /*camera=*/false);
    h.step(2);
    EXPECT_EQ(hills.child_count(), 0u);
    EXPECT_NE(hills.get<SpriteRenderer>(), nullptr);
    EXPECT_NE(log::last(log::Level::Error).find("no Camera"), std::string::npos);
}

// --- leapfrogging road segments ---

TEST_F(BackdropTest, SegmentJumpsBesideItsPartnerOnEachBgContact) {
    GameObject& a = sprite("road_a", 20, {0, 0}, 1);
    GameObject& b = sprite("road_b", 20, {20, 0}, 1);
    auto& seg = a.add<zulan::bg>();
    seg.BG = b.ref();
    seg.offset = {20, 0.5f, -0.25f};
    GameObject& marker = h.world().create("marker");
    marker.tag = "bg";
    auto& marker_box = marker.add<BoxCollider>();
    GameObject& car = h.world().create("car");
    car.tag = "car";
    auto& car_box = car.add<BoxCollider>();

    seg.on_trigger_enter(car_box);
    EXPECT_FLOAT_EQ(a.position().x, 0) << "only objects tagged \"bg\" move it";

    seg.on_trigger_enter(marker_box);
    EXPECT_FLOAT_EQ(a.position().x, 40);
    EXPECT_FLOAT_EQ(a.position().y, 0.5f);
    EXPECT_FLOAT_EQ(a.z(), 0.75f);
    b.set_position({60, 0});
    seg.on_trigger_enter(marker_box);
    EXPECT_FLOAT_EQ(a.position().x, 80);
    EXPECT_FLOAT_EQ(a.position().y, 1) << "y climbs by offset.y at every contact";
    EXPECT_FLOAT_EQ(a.z(), 0.5f);

    seg.BG = nullptr;  // no partner: nothing to land beside
    seg.on_trigger_enter(marker_box);
    EXPECT_FLOAT_EQ(a.position().x, 80);
}

TEST_F(BackdropTest, SegmentsLeapfrogThroughRealTriggerContacts) {
    // Two 10-unit segments that name each other; a trigger marker rides ahead of the camera and
    // each segment it reaches jumps 20 units past its partner.
    GameObject& a = sprite("road_a", 10, {0, 0});
    GameObject& b = sprite("road_b", 10, {10, 0});
    for (GameObject* o : {&a, &b}) {
        o->add<Rigidbody>().set_body_type(RigidbodyType::Kinematic);
        auto& box = o->add<BoxCollider>();
        box.size = {1, 1};
        box.set_trigger(true);
    }
    auto& sa = a.add<zulan::bg>();
    sa.BG = b.ref();
    sa.offset = {10, 0, 0};
    auto& sb = b.add<zulan::bg>();
    sb.BG = a.ref();
    sb.offset = {10, 0, 0};
    GameObject& marker = h.world().create("marker");
    marker.tag = "bg";
    auto& body = marker.add<Rigidbody>();  // moved by hand; dynamic so contacts are made
    body.set_gravity_scale(0);
    marker.add<BoxCollider>().size = {1, 1};
    marker.set_position({-5, 0});
    for (int step = 0; step < 250; ++step) {
        marker.translate({0.2f, 0});
        h.step(1, 0.02f);
    }
    // The marker is at x 45; segments met at 0, 10, 20, 30, 40 and went to 20, 30, 40, 50, 60.
    float lo = std::min(a.position().x, b.position().x);
    float hi = std::max(a.position().x, b.position().x);
    EXPECT_FLOAT_EQ(lo, 50);
    EXPECT_FLOAT_EQ(hi, 60);
}

// --- wheels ---

TEST_F(BackdropTest, WheelTurnsTwentyDegreesClockwisePerFrameAtAnyFrameRate) {
    for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 120}) {
        SCOPED_TRACE(dt);
        GameObject& wheel = sprite("wheel", 1);
        wheel.add<zulan::rotate_Wheel>();
        h.step(1, dt);  // starts; the first turn comes a frame later
        float before = wheel.local_rotation();
        h.step(9, dt);
        EXPECT_NEAR(wheel.local_rotation() - before, -180, 1e-3f);
        EXPECT_LE(h.world().routine_count(), 1u) << "restarting itself does not pile up";
        h.world().destroy_immediate(wheel);
    }
}

}  // namespace

// --- the backdrop layers of the real rides ---

// The copies of one backdrop layer (the far parallax copies, the near tiles) stand on different
// spots the whole ride: two on one spot are drawn twice and leave the layer a copy short.
TEST(BackdropLevels, NoTwoCopiesOfALayerShareASpot) {
    zulan::register_game_types(Registry::global());
    testkit::Harness probe;
    std::vector<std::string> rides;
    for (const SceneInfo& s : probe.content().build_list())
        if (s.exists && s.name.rfind("ride_", 0) == 0) rides.push_back(s.name);
    ASSERT_FALSE(rides.empty());
    for (const std::string& ride : rides) {
        SCOPED_TRACE(ride);
        testkit::Harness h;
        h.world().input().screen_size = {1280, 720};
        ASSERT_TRUE(h.load(ride));
        zulan::Autopilot pilot;
        // The busiest ride all the way to its end, the others through their first ten seconds.
        const int frames = ride == "ride_18" ? 60 * 120 : 600;
        int checked = 0;
        for (int f = 0; f < frames && pilot.result() == zulan::Autopilot::Running; ++f) {
            pilot.step(h.world());
            h.step();
            for (const char* layer : {"bg_far", "bg_near"}) {
                GameObject* root = h.find(layer);
                if (!root) continue;
                std::vector<GameObject*> copies;
                root->walk([&](GameObject& o) {
                    if (!o.active_in_hierarchy()) return false;
                    if (auto* sr = o.get<SpriteRenderer>(); sr && sr->enabled())
                        copies.push_back(&o);
                    return true;
                });
                for (size_t i = 0; i < copies.size(); ++i)
                    for (size_t j = i + 1; j < copies.size(); ++j) {
                        Vec2 a = copies[i]->position(), b = copies[j]->position();
                        ASSERT_FALSE(std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f)
                            << layer << ": " << copies[i]->name << " and " << copies[j]->name
                            << " both at x " << a.x << " on frame " << f;
                    }
                checked += copies.size() > 1;
            }
        }
        EXPECT_GT(checked, 0) << "no backdrop layer with copies";
    }
}
