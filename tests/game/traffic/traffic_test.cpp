// Traffic on the road: cars gliding and dodging by the lane rule, the police car in traffic that
// turns chaser, trucks clearing their way, roadside obstacles and the out-of-bounds remover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/desroy_outBounds.hpp"
#include "game/traffic/kamion.hpp"
#include "game/traffic/obstacls.hpp"
#include "game/traffic/vvv.hpp"
#include "tests/game/traffic/traffic_fixture.hpp"

using namespace zulan;
using namespace zulan::test;

namespace {

// Puts cars, police, trucks and obstacles on the fixture's road and checks how they move, change
// lanes and get removed. Lane i stands at y = -0.5 - i and draws in sorting layer i + 1, so lane 2
// means y = -2.5 and layer "3". Some tests hand a collider straight to on_trigger_enter to check
// one decision, others step the world and let physics deliver the contact. The police tests build
// on the car fixture and add a rider, a game manager and the interface images the chase reads or
// changes.
struct TrafficCars : TrafficRoad {
    void SetUp() override {
        TrafficRoad::SetUp();
        // The lanes and containers must exist before car_in() runs, since it indexes containers by
        // lane.
        road();
    }
    // A car placed the way the spawner places one.
    car& car_in(int lane, zl::Vec2 at) {
        // The counter is static, so no two cars of the whole run share a template name.
        static int n = 0;
        std::string name = "car_t" + std::to_string(n++);
        zl::GameObject* o = w.spawn(tpl(name, vehicle("car")), at);
        auto* c = o->get<car>();
        // Lane index and container are both in place before insialize() runs, so it sees the car
        // as already belonging to its lane.
        c->index_Pos = lane;
        o->set_parent(containers[size_t(lane)], true);
        c->insialize();
        return *c;
    }
    // Reads one renderer, the first found. A vehicle has two, body and wheels, so tests that care
    // about both walk them all.
    static std::string lane_of(zl::GameObject& o) {
        return o.get_in_children<zl::SpriteRenderer>()->sorting_layer;
    }
    // Something the car's trigger meets: its sprite on the object itself or on a child.
    zl::Collider& thing(const std::string& tag, const std::string& layer, bool sprite_on_child) {
        // No position is set: callers pass the returned collider directly to on_trigger_enter, so
        // nothing has to overlap. The collider sits on the tagged root even when the sprite is on
        // a child.
        zl::GameObject& o = w.create("thing");
        o.tag = tag;
        zl::GameObject& holder = sprite_on_child ? w.create("look", &o) : o;
        holder.add<zl::SpriteRenderer>().sorting_layer = layer;
        return o.add<zl::BoxCollider>();
    }
};

TEST_F(TrafficCars, CarsGlideToTheirLaneHeightAndDriveAtTheLaneSpeed) {
    car& c = car_in(2, {0, -5.5f});
    zl::GameObject& o = c.object();
    // Starts off zero so that the z check below shows the car itself brings its depth back to 0.
    o.set_local_z(3);
    h.step(6);  // 0.1 s
    // From -5.5 the car climbs 0.5 units in 0.1 s, which is 5 units a second. The remaining way to
    // -2.5 is done long before the 2 s mark.
    EXPECT_NEAR(o.position().y, -5.0f, 1e-4);
    EXPECT_FLOAT_EQ(o.z(), 0);
    h.step(114);  // 2 s in all: arrived and held there
    EXPECT_FLOAT_EQ(o.position().y, -2.5f);
    // 100 physics steps of 0.02 s at lane 2's speed.
    EXPECT_NEAR(o.position().x, 6.0f * 100 * 0.02f, 1e-3);
}

// Rows with a matching layer move lanes 1 and 3 to lane 2. A car counts with its sprite on either
// object, an obstacle just with the sprite on its own object. Other tags, other layers and lane 0
// change nothing. Lane 2 has no row because its direction is random; the next test covers it.
TEST_F(TrafficCars, TheLaneRuleMovesCarsAwayFromWhatTheyMeetInTheirLane) {
    struct Case {
        int lane;
        const char* other_tag;
        const char* other_layer;
        bool sprite_on_child;
        int new_lane;  // -1: no change
    } cases[] = {
        {1, "car", "2", true, 2},       {3, "car", "4", true, 2},
        {3, "obstacle", "4", false, 2}, {1, "obstacle", "2", false, 2},
        {1, "car", "3", true, -1},      {3, "obstacle", "3", false, -1},
        {1, "peple", "2", false, -1},   {1, "Untagged", "2", true, -1},
        {0, "car", "1", true, -1},      {1, "obstacle", "2", true, -1},
        {1, "car", "2", false, 2},
    };
    zl::log::set_quiet(true);  // lane 0's container names no traffic physics layer
    for (const Case& k : cases) {
        // The row's index in the table spaces the cars 10 units apart, so the fifth row stands at
        // x = 40. The loop variable has to stay a reference for this pointer subtraction to work.
        car& c = car_in(k.lane, {float(&k - cases) * 10, 0});
        float speed = c.speed;
        // Speed and physics layer are kept for comparison: a dodge changes the lane index and the
        // sorting layer, but neither of these.
        int layer = c.object().layer;
        std::string before = lane_of(c.object());
        c.on_trigger_enter(thing(k.other_tag, k.other_layer, k.sprite_on_child));
        int expect_lane = k.new_lane < 0 ? k.lane : k.new_lane;
        // Sorting layers count from 1, so a car moving to lane 2 must show "3".
        std::string expect_layer = k.new_lane < 0 ? before : std::to_string(k.new_lane + 1);
        SCOPED_TRACE(testing::Message()
                     << "lane " << k.lane << " meets " << k.other_tag << " in " << k.other_layer);
        EXPECT_EQ(c.index_Pos, expect_lane);
        for (auto* sr : c.object().get_all_in_children<zl::SpriteRenderer>())
            EXPECT_EQ(sr->sorting_layer, expect_layer);
        // The car keeps one renderer in this list although the vehicle has two sprites. The assert
        // guards the index on the next line.
        ASSERT_EQ(c.sprite_rendere.size(), 1u);
        EXPECT_EQ(c.sprite_rendere[0]->sorting_layer, expect_layer);
        EXPECT_EQ(c.speed, speed);
        EXPECT_EQ(c.object().layer, layer);
    }
    zl::log::set_quiet(false);
}

TEST_F(TrafficCars, TheMiddleLaneDodgesEitherWayWithEvenOdds) {
    int down = 0, up = 0;
    for (int i = 0; i < 400; ++i) {
        car& c = car_in(2, {float(i) * 5, 0});
        c.on_trigger_enter(thing("car", "3", true));
        // Index and sorting layer must agree for a dodge to count, so the sum of 400 below also
        // proves that no car stayed put or changed just one of them.
        if (c.index_Pos == 3 && lane_of(c.object()) == "4") ++down;
        if (c.index_Pos == 1 && lane_of(c.object()) == "2") ++up;
    }
    EXPECT_EQ(down + up, 400);
    // With fair odds each side averages 200 with a standard deviation of 10, so 150 lies five
    // deviations below and chance alone practically never fails the test.
    EXPECT_GT(down, 150);
    EXPECT_GT(up, 150);
}

TEST_F(TrafficCars, TwoCarsMeetingInALaneEndUpInDifferentLanes) {
    // Each car's handler sees the other as it is by then: the first to dodge has left the lane,
    // so the second stays, and the pair separates instead of moving over together.
    car& a = car_in(1, {0, -1.5f});
    // Half a unit apart with colliders 2 units wide, the two overlap from the start.
    car& b = car_in(1, {0.5f, -1.5f});
    h.step(2);
    // Which handler runs first is not fixed, so the lanes are compared as a pair: one car still in
    // lane 1, the other in lane 2.
    EXPECT_EQ(std::min(a.index_Pos, b.index_Pos), 1);
    EXPECT_EQ(std::max(a.index_Pos, b.index_Pos), 2);
    EXPECT_NE(lane_of(a.object()), lane_of(b.object()));
    car& moved = a.index_Pos == 2 ? a : b;
    h.step(30);
    EXPECT_FLOAT_EQ(moved.object().position().y, -2.5f);
    // Cars side by side in different lanes pass without reacting.
    car& c = car_in(3, {40, -3.5f});
    // Both cars stand on the very same spot, so their colliders overlap fully and the lane is all
    // that separates them.
    car& d = car_in(2, {40, -3.5f});
    h.step(2);
    EXPECT_EQ(c.index_Pos, 3);
    EXPECT_EQ(d.index_Pos, 2);
}

// --- the police car in traffic ---

struct TrafficPolice : TrafficCars {
    // The objects around the chase are made first and the police car last, so that its start, run
    // by the single step ending SetUp, can find them.
    zl::GameObject* rider = nullptr;
    player* rider_b = nullptr;
    Gamemanager* gm = nullptr;
    zl::GameObject* icon = nullptr;
    zl::GameObject* fall_img = nullptr;
    vvv* cop = nullptr;

    void SetUp() override {
        TrafficCars::SetUp();
        zl::log::set_quiet(true);
        zl::GameObject& gmo = w.create("GameManager");
        gm = &gmo.add<Gamemanager>();
        // The manager is switched off and serves through its fields: tests set victory_panel and
        // read run, which goes from 0 to 1 when a chaser escapes.
        gm->set_enabled(false);
        gm->victory_panel = w.create("victory").ref();
        gm->victory_panel->set_active(false);
        icon = &w.create("bg_W");
        icon->add<zl::Image>();
        icon->set_local_scale({0.2f, 0.2f});
        fall_img = &w.create("bg_fall");
        fall_img->add<zl::Image>();
        rider = &w.create("zulan_gazi");
        rider->tag = "Player";
        // Far ahead of the police car, so the two do not touch until a test moves the rider.
        rider->set_position({1000, -2.5f});
        // This sprite's layer is the one a chaser takes over, which is why the chase test expects
        // "3".
        w.create("ride_sprite", rider).add<zl::SpriteRenderer>().sorting_layer = "3";
        rider_b = &rider->add<player>();
        rider_b->set_enabled(false);  // the test moves the rider and sets its speed
        rider_b->Max_Speed = 20;
        // Below Max_Speed, so the countdown to a chase stands still until a test raises this
        // speed.
        rider_b->normal_speed = 10;

        json t = vehicle("vvv");
        t["components"].push_back(
            {{"type", "AudioSource"}, {"clip", "siren"}, {"loop", true}, {"play_on_awake", false}});
        // vehicle() puts the behaviour first in the list and the audio source was appended at the
        // end, so index 0 is still the vvv component.
        t["components"][0]["sprit"] = "caught_by_police";
        zl::GameObject* o = w.spawn(tpl("cruiser", t), {0, -5.5f});
        cop = o->get<vvv>();
        // The lane must be set before the step below, because start takes the sorting and physics
        // layers from it: lane 3 gives "4".
        cop->index_Pos = 3;
        o->set_parent(containers[3], true);
        h.step(1);  // start
    }
    // Log quiet is global, so it is lifted here for the tests that follow.
    void TearDown() override { zl::log::set_quiet(false); }
    zl::GameObject& car_obj() { return cop->object(); }
    // Steps of exactly one physics step each, with a step length exact in binary.
    void physics_steps(int n) {
        w.time().fixed_delta = 1.0f / 64;
        // Drops the time left over from earlier frames; a remainder could add a physics step to a
        // frame.
        w.time().accumulator = 0;
        h.step(n, 1.0f / 64);
    }
    // Starts a chase without the countdown. A chaser covers 13 units a second, so 13/64 in one
    // step; the rider is placed that much further out, and the gap after the step is exactly the
    // distance asked for.
    void chasing_at(float distance_after_step) {
        cop->followplayer = true;
        car_obj().set_position({0, -2.5f});
        rider->set_position({distance_after_step + 13.0f / 64, -2.5f});
    }
};

TEST_F(TrafficPolice, StartsInTrafficAndSteersFromBelowTheRoadIntoItsLane) {
    EXPECT_FLOAT_EQ(cop->speed, 8);
    EXPECT_FLOAT_EQ(cop->countdown, 1);
    EXPECT_EQ(cop->player.get(), rider);
    EXPECT_EQ(cop->S_player.get(), rider_b);
    EXPECT_EQ(cop->uidetect.get(), icon);
    EXPECT_EQ(cop->SP.get(), sp);
    EXPECT_EQ(lane_of(car_obj()), "4");
    EXPECT_EQ(car_obj().layer, h.content().settings().layer_index("4"));
    h.step(60);
    EXPECT_FLOAT_EQ(car_obj().position().y, -3.5f);
    // The tolerance of 0.2 leaves room for one physics step more or less, which is 8 * 0.02 = 0.16
    // units.
    EXPECT_NEAR(car_obj().position().x, 8.0f * 51 * 0.02f, 0.2f);
    EXPECT_FALSE(cop->followplayer);
}

TEST_F(TrafficPolice, ChasesAfterOneSecondBehindAFullSpeedRiderAddedUpOverMoments) {
    struct Moment {
        float seconds;
        float over_max;  // the rider's speed past Max_Speed: full speed at 0 and above
    };
    auto ride = [&](std::initializer_list<Moment> moments) {
        for (const Moment& m : moments) {
            rider_b->normal_speed = rider_b->Max_Speed + m.over_max;
            // The rider keeps 5 units ahead: passed, but well within the chase's reach.
            for (long f = std::lround(m.seconds * 60); f > 0; --f) {
                // Placed anew before each frame, since the police car keeps driving and would
                // otherwise close the gap.
                rider->set_position(car_obj().position() + zl::Vec2{5, 0});
                h.step(1);
            }
        }
    };
    ride({{3, -0.5f}, {1, -0.001f}});
    EXPECT_FALSE(cop->followplayer);
    // At the top, a step past it (the end of a wheelie's climb) and a turbo all count.
    ride({{0.3f, 0}, {1, -0.5f}, {0.3f, 0.0001f}, {0.3f, 10}});
    EXPECT_FALSE(cop->followplayer);
    ride({{0.15f, 0.0001f}});
    EXPECT_TRUE(cop->followplayer);
}

TEST_F(TrafficPolice, ARiderBehindThePoliceCarNeverStartsTheChase) {
    rider->set_position({-1000, -2.5f});
    rider_b->normal_speed = rider_b->Max_Speed;
    h.step(180);
    EXPECT_FALSE(cop->followplayer);
    // The countdown must still be at its full value: time at top speed does not count at all while
    // the rider is behind.
    EXPECT_FLOAT_EQ(cop->countdown, 1);
}

TEST_F(TrafficPolice, AChaserHeadsForTheRiderInTheRidersLaneAndIgnoresLanes) {
    chasing_at(5);
    // Ten steps close about 2.03 units, leaving a gap of about 3.17, so the chaser is still out of
    // catching range.
    physics_steps(10);
    EXPECT_NEAR(car_obj().position().x, 10 * 13.0f / 64, 1e-4);
    EXPECT_FLOAT_EQ(car_obj().z(), 0);
    for (auto* sr : car_obj().get_all_in_children<zl::SpriteRenderer>())
        EXPECT_EQ(sr->sorting_layer, "3");
    int lane = cop->index_Pos;
    // The thing wears layer "3", the one the chaser now rides in, so a car in traffic would have
    // dodged it.
    cop->on_trigger_enter(thing("car", "3", true));
    EXPECT_EQ(cop->index_Pos, lane);
}

TEST_F(TrafficPolice, CatchesARiderWithinOneUnitOnce) {
    chasing_at(0.5f);
    physics_steps(1);
    EXPECT_TRUE(rider_b->isfall);
    EXPECT_TRUE(cop->isfinished);
    EXPECT_EQ(fall_img->get<zl::Image>()->sprite, "caught_by_police");
    // The chaser stays where it caught the rider and never escapes from here.
    physics_steps(20);
    EXPECT_FALSE(car_obj().destroying());
    EXPECT_EQ(gm->run, 0);
}

TEST_F(TrafficPolice, NoCatchOfAFallenRiderOrAfterTheVictoryPanel) {
    // Each pass sets both conditions, so exactly one of them blocks the catch: first the fallen
    // rider, then the victory panel.
    for (int which = 0; which < 2; ++which) {
        rider_b->isfall = which == 0;
        gm->victory_panel->set_active(which == 1);
        chasing_at(0.5f);
        physics_steps(1);
        EXPECT_FALSE(cop->isfinished) << which;
        EXPECT_EQ(fall_img->get<zl::Image>()->sprite, "") << which;
    }
}

TEST_F(TrafficPolice, TheWarningIconGrowsAsTheChaserComesNearer) {
    struct Case {
        float d;
        float k;  // 0: the scale is left alone
    } cases[] = {{12, 1},    {10.5f, 1}, {15, 0.5f}, {24, 0.5f}, {25, 0.4f},
                 {29, 0.4f}, {30, 0},    {33, 0},    {10, 0},    {5, 0}};
    for (const Case& c : cases) {
        icon->set_local_scale({0.2f, 0.2f});
        chasing_at(c.d);
        physics_steps(1);
        // The scale moves towards its target by 3/64 of the difference in one step. For a target
        // of 1 that is 0.2 + 0.8 * 3/64 = 0.2375.
        float expect = c.k > 0 ? 0.2f + (c.k - 0.2f) * 3.0f / 64 : 0.2f;
        EXPECT_NEAR(icon->local_scale().x, expect, 1e-5) << c.d;
        EXPECT_NEAR(icon->local_scale().y, expect, 1e-5) << c.d;
    }
}

TEST_F(TrafficPolice, EscapesOnlyBeyondThirtyFiveUnits) {
    // Opaque to begin with, so the clear colour at the end can be told from an icon nobody
    // touched.
    icon->get<zl::Image>()->color = {1, 1, 1, 1};
    // Exactly 35 must not count as an escape. Sums of 64ths are exact in a float, so the limit
    // itself can be tested.
    chasing_at(35);
    physics_steps(1);
    EXPECT_FALSE(car_obj().destroying());
    EXPECT_EQ(gm->run, 0);
    // Taken while the car still exists: after the escape this reference can be asked whether its
    // object lives, but cop and car_obj() must no longer be used.
    zl::Ref<zl::GameObject> gone = car_obj().ref();
    chasing_at(35.25f);
    physics_steps(3);
    EXPECT_FALSE(gone.alive());
    EXPECT_EQ(gm->run, 1);
    EXPECT_EQ(icon->get<zl::Image>()->color, (zl::Color{0, 0, 0, 0}));
}

TEST_F(TrafficPolice, TheIconMarksAChaserOffScreenAndTheSirenPlaysOnScreen) {
    auto* siren = car_obj().get<zl::AudioSource>();
    auto* img = icon->get<zl::Image>();
    chasing_at(20);  // no camera: off screen
    physics_steps(1);
    EXPECT_EQ(img->color, (zl::Color{1, 1, 1, 1}));
    EXPECT_FALSE(siren->is_playing());

    zl::GameObject& cam = w.create("Main Camera");
    cam.tag = "MainCamera";
    cam.add<zl::Camera>();
    // Puts the chaser back at x = 0, where the camera looks, and restores the gap it has
    // shortened.
    chasing_at(20);
    cam.set_position({0, 0});
    physics_steps(1);
    EXPECT_EQ(img->color, (zl::Color{0, 0, 0, 0}));
    EXPECT_TRUE(siren->is_playing());

    // The chaser is still in the camera's view, so the change below comes from the fall alone.
    rider_b->isfall = true;  // a fallen rider: back to the icon, siren off
    physics_steps(1);
    EXPECT_EQ(img->color, (zl::Color{1, 1, 1, 1}));
    EXPECT_FALSE(siren->is_playing());
}

// --- trucks, roadside obstacles, the remover ---

TEST_F(TrafficCars, ATruckRemovesWhatItMeetsAndSmashesObstacles) {
    json truck_t = {
        {"name", "truck"},
        {"components",
         json::array({{{"type", "kamion"}, {"effect_", "smash"}},
                      {{"type", "Rigidbody"}, {"body_type", "kinematic"}},
                      {{"type", "BoxCollider"}, {"is_trigger", true}, {"size", {3, 1}}}})}};
    tpl("smash", sprite_obj("smash"));
    // The truck's box is 3 wide and spans x from 18.5 to 21.5, so the boxes at 21 and 19 lie
    // inside it and the one at 30 is out of reach.
    zl::GameObject* truck = w.spawn(tpl("truck", truck_t), {20, -2.5f});
    auto box_at = [&](const char* tag, float x) {
        zl::GameObject& o = w.create(tag);
        o.tag = tag;
        o.set_position({x, -2.5f});
        o.add<zl::BoxCollider>();
        return o.ref();
    };
    auto car_ref = box_at("car", 21);
    auto obstacle_ref = box_at("obstacle", 19);
    auto far_ref = box_at("obstacle", 30);
    h.step(3);
    EXPECT_FALSE(car_ref.alive());
    EXPECT_FALSE(obstacle_ref.alive());
    EXPECT_TRUE(far_ref.alive());
    auto effects = copies("smash");
    // Two things were removed but one effect appears: the obstacle leaves one, the car none. It
    // stands at the truck's position, not the obstacle's.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->position(), truck->position());
    EXPECT_FLOAT_EQ(effects[0]->rotation(), 0);
    EXPECT_TRUE(truck->active_in_hierarchy());
}

TEST_F(TrafficCars, RoadsideObstaclesTakeAPavementLayerBySight) {
    struct Case {
        float y;
        const char* layer;
        int order;
    } cases[] = {{0.6f, "obstacl", 0}, {0.8f, "obstacl", 0}, {0.59f, "2", 3},
                 {-2, "2", 3},         {-2.01f, "peple", 6}, {-4.5f, "peple", 6}};
    // Each roadblock starts in layer "2" with order 3, so the rows expecting those values show it
    // was left alone. That holds from -2 up to just under 0.6; from 0.6 upwards it becomes
    // "obstacl", and below -2 "peple".
    for (const Case& c : cases) {
        zl::GameObject& o = w.create("roadblock");
        o.set_position({0, c.y});
        auto& sr = o.add<zl::SpriteRenderer>();
        sr.sorting_layer = "2";
        sr.order = 3;
        o.add<obstacls>();
        h.step(1);
        EXPECT_EQ(sr.sorting_layer, c.layer) << c.y;
        EXPECT_EQ(sr.order, c.order) << c.y;
    }
}

TEST_F(TrafficCars, ASpawnedObstacleTakesItsLaneFirstThenItsPavement) {
    json t = sprite_obj("kerb");
    t["components"].push_back({{"type", "obstacls"}});
    sp->obstacles = {tpl("kerb", t)};
    // Replaces the fixture's huge divisor that kept obstacles off.
    sp->spawn_obstacle = 1;
    lane_points[0]->set_position({-10, 0.7f});  // a far lane point standing on the pavement
    for (int i = 0; i < 40; ++i) sp->Spawn_obstacles();
    h.step(1);
    for (zl::GameObject* o : copies("kerb")) {
        int lane = container_index(o);
        // Lane 0 was raised to 0.7, above the 0.6 limit. Lane 1 at -1.5 lies between the limits
        // and keeps the layer of its lane, while lanes 2 and 3 at -2.5 and -3.5 fall below -2.
        EXPECT_EQ(o->get<zl::SpriteRenderer>()->sorting_layer, lane == 0   ? "obstacl"
                                                               : lane == 1 ? "2"
                                                                           : "peple");
    }
}

TEST_F(TrafficCars, TheRemoverDeletesAllButRivals) {
    zl::GameObject& edge = w.create("out_of_bounds");
    edge.set_position({-20, -2});
    edge.add<desroy_outBounds>();
    auto& box = edge.add<zl::BoxCollider>();
    // Centred at (-20, -2), the box covers x from -21 to -19 and y from -7 to 3, so both the car
    // and the rival start inside it.
    box.set_size({2, 10});
    box.set_trigger(true);
    car& c = car_in(1, {-20, -1.5f});
    zl::GameObject& rival = w.create("rival");
    rival.tag = "Enemy";
    rival.set_position({-20, -3.5f});
    // The rival gets a kinematic body and a collider as the car has, so it survives by its tag and
    // not for want of contact.
    rival.add<zl::Rigidbody>().set_body_type(zl::RigidbodyType::Kinematic);
    rival.add<zl::BoxCollider>();
    zl::Ref<zl::GameObject> car_ref = c.object().ref();
    h.step(3);
    EXPECT_FALSE(car_ref.alive());
    EXPECT_TRUE(rival.active_in_hierarchy());
}

}  // namespace
