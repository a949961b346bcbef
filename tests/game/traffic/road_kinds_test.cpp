// The kinds of traffic and road things beyond the plain car: vehicles at their own pace, the car
// that signals and changes lane, the weaving motorbike, the van that stops, oil that throws the
// rider a lane, gravel that slows it, the tyre rolling against the traffic, and vehicles placed
// together that join the traffic as the rider comes near.
#include <gtest/gtest.h>

#include "engine/core/collider.hpp"
#include "engine/core/log.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/formation_cars.hpp"
#include "game/traffic/gravel_patch.hpp"
#include "game/traffic/lane_changer.hpp"
#include "game/traffic/oil_slick.hpp"
#include "game/traffic/rolling.hpp"
#include "game/traffic/stop_go.hpp"
#include "game/traffic/weaver.hpp"
#include "tests/game/traffic/traffic_fixture.hpp"

using namespace zulan;
using namespace zulan::test;

namespace {

// Sets up a road whose rider stays where it is put, places vehicles or road things on it and
// checks how their components react. The rider and its manager are disabled and serve as data:
// tests set position, lane, layer and speed by hand. Vehicles run on stepped time, while oil and
// gravel are driven by calling their trigger methods directly. Two lane numberings meet here:
// traffic lane n has sorting layer n + 1, the rider's waypoint i has layer 4 - i, so traffic lane
// 2 and waypoint 1 both mean layer "3".
struct RoadKinds : TrafficRoad {
    player* rider = nullptr;

    void SetUp() override {
        TrafficRoad::SetUp();
        zl::log::set_quiet(true);
        road();
        zl::GameObject& gmo = w.create("GameManager");
        auto& gm = gmo.add<Gamemanager>();
        gm.set_enabled(false);
        gm.waypoints = {{0, -3.5f}, {0, -2.5f}, {0, -1.5f}, {0, -0.5f}};
        zl::GameObject& r = w.create("zulan_gazi");
        r.tag = "Player";
        // Far behind the vehicles placed at x 0, so they start with no rider near. The y must
        // agree with waypoint 1 and layer "3" set below.
        r.set_position({-100, -2.5f});
        auto& sr = w.create("ride_sprite", &r).add<zl::SpriteRenderer>();
        sr.sorting_layer = "3";
        rider = &r.add<player>();
        rider->set_enabled(false);  // the test moves the rider
        rider->sprite_render = sr.ref<zl::SpriteRenderer>();
        rider->GM = gm.ref<Gamemanager>();
        rider->indexWaypoint = 1;
        rider->sortlayer = 3;
        rider->Min_speed = 10;
        // Kept different from Min_speed, so a speed worked out from 10 can be told from one worked
        // out from 14.
        rider->normal_speed = 14;
        h.step(1);
    }
    // The quiet flag is not part of the fixture, so it has to be put back or later tests would run
    // with it on.
    void TearDown() override { zl::log::set_quiet(false); }

    // A vehicle with `behaviour` beside car, placed the way the spawner places one.
    car& vehicle_in(int lane, float x, const char* behaviour = nullptr, float pace = 1) {
        // Counts on across calls, so each vehicle gets a template name of its own even when pace
        // and behaviour differ.
        static int n = 0;
        json t = vehicle("car");
        t["components"][0]["pace"] = pace;
        if (behaviour) t["components"].push_back({{"type", behaviour}});
        zl::GameObject* o =
            w.spawn(tpl("kind_" + std::to_string(n++), t), {x, -0.5f - float(lane)});
        auto* c = o->get<car>();
        // index_Pos and the parent container must name the same lane, and both are set before
        // insialize() runs.
        c->index_Pos = lane;
        o->set_parent(containers[size_t(lane)], true);
        c->insialize();
        return *c;
    }
    static std::string lane_of(zl::GameObject& o) {
        return o.get_in_children<zl::SpriteRenderer>()->sorting_layer;
    }
    // Moves the rider along the road only; y, waypoint and layer stay as they were.
    void rider_at(float x) { rider->object().set_position({x, rider->object().position().y}); }
    // A road thing with its sprite in `layer` and a trigger box.
    template <class T>
    T& road_thing(const char* tag, const std::string& layer) {
        zl::GameObject& o = w.create(tag);
        o.tag = tag;
        o.add<zl::SpriteRenderer>().sorting_layer = layer;
        o.add<zl::BoxCollider>().is_trigger = true;
        return o.add<T>();
    }
    // Reuses the rider's box once it exists, so an enter and a later exit are given the same
    // collider.
    zl::Collider& rider_box() {
        auto* b = rider->object().get<zl::BoxCollider>();
        return b ? *b : rider->object().add<zl::BoxCollider>();
    }
};

TEST_F(RoadKinds, AVehicleKeepsItsShareOfTheLaneSpeed) {
    struct Case {
        int lane;
        float pace, speed;
    };
    // Dividing speed by pace gives the full lane speeds: 5.25 / 0.75 = 7 in lane 1, 2.7 / 0.45 = 6
    // in lane 2 and 6 / 1.2 = 5 in lane 3.
    for (Case c : {Case{1, 0.75f, 5.25f}, Case{2, 0.45f, 2.7f}, Case{3, 1.2f, 6.0f}}) {
        car& v = vehicle_in(c.lane, 0, nullptr, c.pace);
        EXPECT_FLOAT_EQ(v.speed, c.speed) << "lane " << c.lane << " pace " << c.pace;
    }
}

TEST_F(RoadKinds, TheLaneChangerSignalsOnlyWithTheRiderNearBehindThenMovesOnce) {
    struct Case {
        int from;
        std::vector<int> to;  // lanes it may go to
    };
    // Lanes 1 and 3 may only move to 2. From lane 2 either neighbour is accepted, so the check
    // does not depend on which one is picked.
    for (const Case& c : {Case{1, {2}}, Case{3, {2}}, Case{2, {1, 3}}}) {
        SCOPED_TRACE(c.from);
        car& v = vehicle_in(c.from, 0, "lane_changer");
        auto* lc = v.object().get<lane_changer>();
        rider_at(-40);
        h.step(30);
        EXPECT_FALSE(lc->signalling) << "the rider is far behind";
        rider_at(v.object().position().x - 10);
        h.step(2);
        ASSERT_TRUE(lc->signalling);
        EXPECT_NE(std::find(c.to.begin(), c.to.end(), lc->to_lane), c.to.end());
        EXPECT_EQ(v.index_Pos, c.from) << "still in its lane while it blinks";
        // Signal time at 60 steps a second, plus two steps to cover the cut to a whole number.
        h.step(int(lc->signal_sec * 60) + 2);
        EXPECT_FALSE(lc->signalling);
        EXPECT_EQ(v.index_Pos, lc->to_lane);
        EXPECT_EQ(lane_of(v.object()), std::to_string(lc->to_lane + 1));
        int now = v.index_Pos;
        // Brings the rider close behind again, the condition that set off the first change.
        rider_at(v.object().position().x - 5);
        h.step(200);
        EXPECT_EQ(v.index_Pos, now) << "one change only";
        w.destroy(v.object());
        flush();
    }
}

TEST_F(RoadKinds, TheWeaverRidesInTwoLanesByTurns) {
    car& v = vehicle_in(3, 0, "weaver");
    auto* wv = v.object().get<weaver>();
    std::vector<int> lanes;
    for (int i = 0; i < 4; ++i) {
        // One step more than a full period, so each pass sees exactly one change: from lane 3 it
        // reads 2, 3, 2, 3.
        h.step(int(wv->weave_sec * 60) + 1);
        lanes.push_back(v.index_Pos);
    }
    EXPECT_EQ(lanes, (std::vector<int>{2, 3, 2, 3}));
    EXPECT_EQ(lane_of(v.object()), "4");
    // It waits while the rider rides beside it in the lane it would cut into (layer "3").
    v.speed = 0;
    rider_at(v.object().position().x + 1);
    // Two whole periods pass with the way blocked, so a change is overdue; once the rider drops
    // back it comes within two steps, without a new wait.
    h.step(int(wv->weave_sec * 60) * 2);
    EXPECT_EQ(v.index_Pos, 3);
    rider_at(v.object().position().x - 20);
    h.step(2);
    EXPECT_EQ(v.index_Pos, 2);
}

TEST_F(RoadKinds, TheVanStopsWhenTheRiderComesNearWaitsAndDrivesOn) {
    car& v = vehicle_in(2, 0, "stop_go");
    auto* st = v.object().get<stop_go>();
    rider_at(-60);
    h.step(60);
    EXPECT_FLOAT_EQ(v.speed, 6);
    EXPECT_FALSE(st->stopping);
    rider_at(v.object().position().x - 15);
    // 6 / 8 = 0.75 s, about 45 of the 60 steps, which also leaves part of the wait already used
    // up.
    h.step(60);  // 6 units/s at 8 units/s^2: stopped within a second
    EXPECT_TRUE(st->stopping);
    EXPECT_FLOAT_EQ(v.speed, 0);
    float x = v.object().position().x;
    h.step(60);
    EXPECT_FLOAT_EQ(v.object().position().x, x) << "standing";
    // With the steps already run, this leaves time after the wait for the van to get back to its
    // lane speed of 6.
    h.step(int(st->wait_sec * 60));
    EXPECT_TRUE(st->done);
    EXPECT_FLOAT_EQ(v.speed, 6);
}

TEST_F(RoadKinds, OilThrowsTheRiderInItsLaneOneLaneTowardsTheMiddleOnce) {
    struct Case {
        int lane;      // rider's waypoint index, 0 the nearest
        int expected;  // after the oil
    };
    // The outer lanes 0 and 3 are pushed inwards, and the middle lanes 1 and 2 swap: waypoint 1
    // goes to 2, changing the layer from "3" to "2".
    for (Case c : {Case{0, 1}, Case{1, 2}, Case{2, 1}, Case{3, 2}}) {
        SCOPED_TRACE(c.lane);
        rider->indexWaypoint = c.lane;
        rider->sortlayer = 4 - c.lane;
        rider->sprite_render->sorting_layer = std::to_string(4 - c.lane);
        auto& oil = road_thing<oil_slick>("oil", std::to_string(4 - c.lane));
        oil.on_trigger_enter(rider_box());
        EXPECT_EQ(rider->indexWaypoint, c.expected);
        EXPECT_EQ(rider->sprite_render->sorting_layer, std::to_string(4 - c.expected));
        oil.on_trigger_enter(rider_box());
        EXPECT_EQ(rider->indexWaypoint, c.expected) << "spent";
        w.destroy(oil.object());
        flush();
    }
    // In another lane it does nothing.
    rider->indexWaypoint = 1;
    // The last case left the rider in layer "2", the same as the oil below, so it must be moved
    // back for the two to differ.
    rider->sprite_render->sorting_layer = "3";
    road_thing<oil_slick>("oil", "2").on_trigger_enter(rider_box());
    EXPECT_EQ(rider->indexWaypoint, 1);
}

TEST_F(RoadKinds, GravelSlowsTheRiderInItsLaneUntilItIsLeft) {
    auto& other = road_thing<gravel_patch>("gravel", "2");
    other.on_trigger_enter(rider_box());
    EXPECT_FLOAT_EQ(rider->normal_speed, 14) << "another lane";
    auto& g = road_thing<gravel_patch>("gravel", "3");
    g.on_trigger_enter(rider_box());
    // The slowed speed is a share of Min_speed (10), not of the 14 the rider was doing, and
    // leaving restores 10 as well.
    EXPECT_FLOAT_EQ(rider->normal_speed, 10 * g.slow);
    g.on_trigger_exit(rider_box());
    EXPECT_FLOAT_EQ(rider->normal_speed, 10) << "the starting speed back";
}

TEST_F(RoadKinds, TheTyreRollsAgainstTheTraffic) {
    zl::GameObject& o = w.create("tyre");
    o.set_position({20, -1.5f});
    auto& r = o.add<rolling>();
    // 1/64 is exact in binary, so 64 steps add up to exactly one second and the tyre moves by its
    // speed. Clearing the accumulator keeps leftover time from adding a step.
    w.time().fixed_delta = 1.0f / 64;
    w.time().accumulator = 0;
    h.step(64, 1.0f / 64);
    EXPECT_NEAR(o.position().x, 20 - r.speed, 1e-3);
    EXPECT_NE(o.local_rotation(), 0);
}

TEST_F(RoadKinds, PlacedVehiclesJoinTheTrafficTogetherAsTheRiderComesNear) {
    zl::GameObject& m = w.create("convoy");
    m.set_position({200, 0});
    auto& f = m.add<formation_cars>();
    auto t = tpl("placed_car", vehicle("car"));
    f.cars = {t, t, t};
    // Runs parallel to cars and offsets: entry i gives the lane and the distance along the road of
    // car i.
    f.lanes = {2, 2, 3};
    f.offsets = {0, 8, 4};
    rider_at(100);
    h.step(10);
    EXPECT_TRUE(copies("placed_car").empty()) << "the rider is still far";
    // One unit inside the wake distance, so a single step is enough to bring out all three.
    rider_at(200 - f.wake_ahead + 1);
    h.step(1);
    auto cs = copies("placed_car");
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_EQ(container_index(cs[0]), 2);
    EXPECT_EQ(container_index(cs[2]), 3);
    // Both cars are in lane 2 and share its speed, so their gap stays at the difference of their
    // offsets, 8 - 0.
    EXPECT_NEAR(cs[1]->position().x - cs[0]->position().x, 8, 1e-3);
    EXPECT_EQ(cs[2]->get<car>()->index_Pos, 3);
    // The rider is still within the wake distance here, so a formation that did not remember
    // waking would add more copies.
    h.step(30);
    EXPECT_EQ(copies("placed_car").size(), 3u) << "woken once";
}

}  // namespace
