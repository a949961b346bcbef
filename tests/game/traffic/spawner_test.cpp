// The spawner's waves: what each kind places where, its odds, and the rules that hold a kind back.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/carpolice.hpp"
#include "game/traffic/motorpolice.hpp"
#include "game/traffic/vvv.hpp"
#include "tests/game/traffic/traffic_fixture.hpp"

using namespace zulan;
using namespace zulan::test;

namespace {

// Fixture for the wave tests. A test builds a road with a spawner, fills its template slots, sets
// the divisors and flags, and then either passes a marker to the trigger handler for a whole wave
// or calls one spawn method alone. Results are found by template name with copies(), and
// container_index() tells which lane a copy was put in. Setting a divisor to 1 takes chance out of
// whether a kind appears, so what remains under test is the rule that holds it back.
struct TrafficSpawner : TrafficRoad {
    // The spawner is not handed this image; it has to find the bar in the scene itself. The
    // pointer is returned so that a test can change the fill between spawns.
    zl::Image* fuel_bar(float fill) {
        zl::GameObject& o = w.create("bar_petrol");
        auto& img = o.add<zl::Image>();
        img.fill_amount = fill;
        return &img;
    }
    // A "Respawn" marker the test hands to the spawner's trigger handler.
    zl::Collider& marker(const std::string& tag = "Respawn") {
        // Each call creates a new object, so two marker() calls stand for two separate markers on
        // the road.
        zl::GameObject& m = w.create("marker");
        m.tag = tag;
        return m.add<zl::BoxCollider>();
    }
    // Fills the template slots but leaves divisors and police flags as they are, so each test
    // states its own odds. The template names are the keys the tests later give to copies().
    void all_kinds(spawnObjects& s) {
        s.Cars = {tpl("car_a", vehicle("car"))};
        s.obstacles = {tpl("cone", sprite_obj("cone"))};
        // One sprite sits a level deeper than the other, so painting the row with its lane's layer
        // has to reach grandchildren as well as direct children.
        json row = {{"name", "row"},
                    {"children",
                     json::array({{{"name", "c1"}, {"children", json::array({sprite_obj("s1")})}},
                                  sprite_obj("c2")})}};
        s.coin = tpl("coins", row);
        s.petrol = tpl("can", sprite_obj("can"));
        s.peple = {tpl("walker", sprite_obj("walker"))};
        s.Police = tpl("parked", sprite_obj("parked"));
        s.Policemoving = tpl("cruiser", vehicle("vvv"));
    }
};

TEST_F(TrafficSpawner, OnlyRespawnMarkersStartAWaveAndEveryMarkerDoesAgain) {
    auto& s = road();
    s.Cars = {tpl("car_a", vehicle("car"))};
    // A full tank keeps fuel cans out of the wave, as this test sets no can template.
    fuel_bar(1);
    s.on_trigger_enter(marker("car"));
    s.on_trigger_enter(marker("Untagged"));
    EXPECT_TRUE(copies("car_a").empty());
    s.on_trigger_enter(marker());
    s.on_trigger_enter(marker());
    EXPECT_EQ(copies("car_a").size(), 2u);
}

TEST_F(TrafficSpawner, NoWaveAfterTheLevelHasEnded) {
    zl::log::set_quiet(true);
    // The riding round is the control: it shows that this setup does spawn the six kinds, so their
    // absence in the other two rounds is due to the level having ended.
    for (const char* how : {"riding", "won", "game over"}) {
        SCOPED_TRACE(how);
        auto& s = road(2);
        all_kinds(s);
        s.isSpawnPolice = true;
        // Divisors of 1 and a tank at 0.1, below the half mark, make each kind checked below
        // certain to appear while riding.
        s.spawn_police = 1;
        s.spawn_obstacle = s.spawn_coin_num = s.spawn_peple = 1;
        fuel_bar(0.1f);
        // The level manager beside no ride (it logs that); its HUD is gone with the level.
        auto& gm = w.create("GameManager").add<Gamemanager>();
        if (how == std::string("won")) gm.isvictory = true;
        if (how == std::string("game over")) gm.game_over();
        // Counted after the manager is set up and the game ended, so that only warnings raised by
        // the trigger itself can change the number.
        const int warnings = zl::log::count(zl::log::Level::Warn);
        s.on_trigger_enter(marker());
        const bool riding = how == std::string("riding");
        for (const char* kind : {"car_a", "cone", "coins", "can", "walker", "parked"})
            EXPECT_EQ(copies(kind).empty(), !riding) << kind;
        if (!riding) {
            EXPECT_EQ(zl::log::count(zl::log::Level::Warn), warnings) << "no HUD marker looked up";
        }
        // Each round builds its own road. The lane lists are emptied with the scene, or their
        // indices would still lead to entries of the road just cleared.
        w.clear_scene();
        lane_points.clear();
        containers.clear();
    }
    zl::log::set_quiet(false);
}

TEST_F(TrafficSpawner, MeetsMarkersThroughPhysicsTriggerContacts) {
    auto& s = road();
    s.Cars = {tpl("car_a", vehicle("car"))};
    fuel_bar(1);
    // The markers have colliders but no body, so the spawner brings the rigidbody for the contact.
    // Being kinematic, it stays where set_position puts it.
    s.object().add<zl::Rigidbody>().set_body_type(zl::RigidbodyType::Kinematic);
    s.object().add<zl::BoxCollider>().set_trigger(true);
    for (float x : {5.0f, 10.0f}) {
        zl::GameObject& m = w.create("respawn");
        m.tag = "Respawn";
        m.set_position({x, 0});
        m.add<zl::BoxCollider>();
    }
    h.step(3);
    EXPECT_TRUE(copies("car_a").empty());
    s.object().set_position({5, 0});
    h.step(3);
    // Three steps spent on the same marker still give one car: the wave starts on entering the
    // contact, not on each step it lasts.
    EXPECT_EQ(copies("car_a").size(), 1u);
    s.object().set_position({10, 0});
    h.step(3);
    EXPECT_EQ(copies("car_a").size(), 2u);
}

TEST_F(TrafficSpawner, CarsTakeLanesOneToThreeWithTheirContainerLayerAndSpeed) {
    auto& s = road();
    s.Cars = {tpl("car_a", vehicle("car")), tpl("car_b", vehicle("car"))};
    std::map<int, int> lanes;
    std::set<std::string> kinds;
    for (int i = 0; i < 300; ++i) s.Spawn_car();
    // Indexed by lane. The first entry is a filler, since lane 0 gets no cars.
    const float speeds[] = {5, 7, 6, 5};
    for (const char* name : {"car_a", "car_b"})
        for (zl::GameObject* c : copies(name)) {
            kinds.insert(name);
            int lane = container_index(c);
            // Must stop the test here, because a negative index would read outside speeds and
            // lane_points.
            ASSERT_GE(lane, 0);
            ++lanes[lane];
            auto* behaviour = c->get<car>();
            EXPECT_EQ(behaviour->index_Pos, lane);
            EXPECT_FLOAT_EQ(behaviour->speed, speeds[lane]);
            EXPECT_EQ(behaviour->SP.get(), &s);
            // The spawner's x of -10 plus a lead of 50 puts the car at 40.
            EXPECT_FLOAT_EQ(c->position().x, -10 + 50);
            EXPECT_FLOAT_EQ(c->position().y, lane_points[size_t(lane)]->position().y);
            EXPECT_FLOAT_EQ(c->z(), 0);
            // Layers are named one above the lane index: lane 2 uses layer "3", for physics and
            // for sorting alike.
            EXPECT_EQ(c->layer, h.content().settings().layer_index(std::to_string(lane + 1)));
            // The last child's sprites are kept, every child is painted.
            ASSERT_EQ(behaviour->sprite_rendere.size(), 1u);
            EXPECT_EQ(behaviour->sprite_rendere[0].get(), c->child(1)->get<zl::SpriteRenderer>());
            for (auto* sr : c->get_all_in_children<zl::SpriteRenderer>())
                EXPECT_EQ(sr->sorting_layer, std::to_string(lane + 1));
        }
    EXPECT_EQ(lanes.count(0), 0u);
    // An even draw gives about 100 cars a lane; 60 is roughly five standard deviations lower, so a
    // fair draw practically cannot fail.
    for (int lane = 1; lane <= 3; ++lane) EXPECT_GT(lanes[lane], 60) << lane;
    EXPECT_EQ(kinds.size(), 2u);
}

// Without a car component there is no lane to assign, so the copy gets no container as parent and
// keeps its template's sorting layer.
TEST_F(TrafficSpawner, ACarListEntryWithoutCarStaysWhereItWasPlaced) {
    auto& s = road();
    s.Cars = {tpl("prop", sprite_obj("prop", "Default"))};
    s.Spawn_car();
    auto props = copies("prop");
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0]->parent(), nullptr);
    EXPECT_EQ(props[0]->get<zl::SpriteRenderer>()->sorting_layer, "Default");
}

TEST_F(TrafficSpawner, ABlockedCarLaneGivesNoCarButTheOtherKindsStillDecide) {
    auto& s = road(3);
    all_kinds(s);
    fuel_bar(0.2f);
    s.spawn_obstacle = s.spawn_coin_num = s.spawn_peple = 1;
    // An object under a lane point marks that lane as taken. Lane 0 stays free, but cars do not
    // use it. The other kinds must appear even though three of the four lanes are occupied.
    for (int lane = 1; lane <= 3; ++lane) w.create("parked_here", lane_points[size_t(lane)]);
    s.on_trigger_enter(marker());
    EXPECT_TRUE(copies("car_a").empty());
    EXPECT_EQ(copies("cone").size(), 1u);
    EXPECT_EQ(copies("coins").size(), 1u);
    EXPECT_EQ(copies("can").size(), 1u);
    EXPECT_EQ(copies("walker").size(), 1u);
    // The police flags are off: their templates are never used.
    EXPECT_TRUE(copies("parked").empty());
    EXPECT_TRUE(copies("cruiser").empty());
}

TEST_F(TrafficSpawner, OddsDivisorsWinOneTimeInN) {
    auto& s = road();
    all_kinds(s);
    struct Case {
        int divisor;
        double low, high;  // share of 2000 waves that spawn
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {4, 0.21, 0.29}, {1 << 30, 0, 0}};
    for (const Case& c : cases) {
        s.spawn_obstacle = s.spawn_coin_num = s.spawn_peple = c.divisor;
        // Copies from earlier divisors stay in the scene, so each share is taken from the
        // increase.
        size_t before_o = copies("cone").size(), before_c = copies("coins").size(),
               before_p = copies("walker").size();
        const int waves = 2000;
        for (int i = 0; i < waves; ++i) {
            s.Spawn_obstacles();
            s.spawn_coin();
            s.Spawn_peple();
        }
        for (auto [name, before] : {std::pair{"cone", before_o}, std::pair{"coins", before_c},
                                    std::pair{"walker", before_p}}) {
            double share = double(copies(name).size() - before) / waves;
            EXPECT_GE(share, c.low) << name << " divisor " << c.divisor;
            EXPECT_LE(share, c.high) << name << " divisor " << c.divisor;
        }
    }
}

TEST_F(TrafficSpawner, ObstaclesAndCoinsUseEveryLaneAndTakeTheirContainerLayer) {
    auto& s = road();
    all_kinds(s);
    s.spawn_obstacle = s.spawn_coin_num = 1;
    // With four lanes and 200 draws, the chance of missing one is negligible, so the exact sets
    // below can be required.
    for (int i = 0; i < 200; ++i) {
        s.Spawn_obstacles();
        s.spawn_coin();
    }
    std::set<int> obstacle_lanes, coin_lanes;
    for (zl::GameObject* o : copies("cone")) {
        int lane = container_index(o);
        obstacle_lanes.insert(lane);
        EXPECT_FLOAT_EQ(o->position().x, -10 + 60);
        EXPECT_FLOAT_EQ(o->position().y, lane_points[size_t(lane)]->position().y);
        EXPECT_EQ(o->get<zl::SpriteRenderer>()->sorting_layer, std::to_string(lane + 1));
    }
    for (zl::GameObject* o : copies("coins")) {
        int lane = container_index(o);
        coin_lanes.insert(lane);
        EXPECT_FLOAT_EQ(o->position().x, -10 + 70);
        for (auto* sr : o->get_all_in_children<zl::SpriteRenderer>())
            EXPECT_EQ(sr->sorting_layer, std::to_string(lane + 1));
    }
    EXPECT_EQ(obstacle_lanes, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(coin_lanes, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(TrafficSpawner, FuelCansComeBelowHalfATankAndAtMostThreeBetweenPickups) {
    // The fill limit is strict: 0.5 gives nothing, 0.49 gives a can. The count limit lets a third
    // can through at 2 and refuses at 3.
    struct Case {
        float fill;
        int spawned_before;
        bool spawns;
    } cases[] = {{0.5f, 0, false},  {0.49f, 0, true}, {0.49f, 2, true},
                 {0.49f, 3, false}, {0.0f, 0, true},  {1.0f, 0, false}};
    auto& s = road();
    all_kinds(s);
    zl::Image* bar = fuel_bar(0);
    for (const Case& c : cases) {
        bar->fill_amount = c.fill;
        s.numSpawnPetrol = c.spawned_before;
        size_t before = copies("can").size();
        s.spawn_petrol();
        EXPECT_EQ(copies("can").size() - before, c.spawns ? 1u : 0u)
            << c.fill << " " << c.spawned_before;
        EXPECT_EQ(s.numSpawnPetrol, c.spawned_before + (c.spawns ? 1 : 0));
    }
    // Three in a row, then nothing until a pickup resets the count.
    bar->fill_amount = 0.2f;
    s.numSpawnPetrol = 0;
    size_t before = copies("can").size();
    // The first three calls spawn and raise the count to 3; the other three are refused and leave
    // it there.
    for (int i = 0; i < 6; ++i) s.spawn_petrol();
    EXPECT_EQ(copies("can").size() - before, 3u);
    s.numSpawnPetrol = 0;
    s.spawn_petrol();
    EXPECT_EQ(copies("can").size() - before, 4u);
    for (zl::GameObject* can : copies("can")) {
        int lane = container_index(can);
        ASSERT_GE(lane, 0);
        EXPECT_FLOAT_EQ(can->position().x, -10 + 10);
        EXPECT_EQ(can->get<zl::SpriteRenderer>()->sorting_layer, std::to_string(lane + 1));
    }
}

// A missing bar counts neither as empty nor as a spawned can, so the allowance between pickups is
// not used up.
TEST_F(TrafficSpawner, NoFuelBarMeansNoCan) {
    auto& s = road();
    all_kinds(s);
    zl::log::set_quiet(true);
    s.spawn_petrol();
    zl::log::set_quiet(false);
    EXPECT_TRUE(copies("can").empty());
    EXPECT_EQ(s.numSpawnPetrol, 0);
}

TEST_F(TrafficSpawner, FarPavementPedestriansAreATenthSmaller) {
    auto& s = road(4);
    // The two axes differ so that the kind of shrinking shows: 0.1 is subtracted from each, giving
    // 0.7 and 0.8. Multiplying by 0.9 would give 0.72 and 0.81.
    s.peple = {tpl("walker", {{"name", "walker"},
                              {"scale", {0.8, 0.9}},
                              {"components", json::array({{{"type", "SpriteRenderer"}}})}})};
    s.spawn_peple = 1;
    for (int i = 0; i < 40; ++i) s.Spawn_peple();
    int far = 0, near = 0;
    for (zl::GameObject* p : copies("walker")) {
        EXPECT_EQ(p->parent(), nullptr);
        EXPECT_FLOAT_EQ(p->position().x, 4 + 90);
        EXPECT_FLOAT_EQ(p->z(), 0);
        auto* sr = p->get<zl::SpriteRenderer>();
        // The height tells the two pavements apart. Their layers "0" and "5" lie on either side of
        // the lanes' "1" to "4".
        if (p->position().y == 0.8f) {
            ++far;
            EXPECT_EQ(sr->sorting_layer, "0");
            EXPECT_NEAR(p->local_scale().x, 0.7f, 1e-6);
            EXPECT_NEAR(p->local_scale().y, 0.8f, 1e-6);
        } else {
            ++near;
            EXPECT_FLOAT_EQ(p->position().y, -4.84f);
            EXPECT_EQ(sr->sorting_layer, "5");
            EXPECT_FLOAT_EQ(p->local_scale().x, 0.8f);
            EXPECT_FLOAT_EQ(p->local_scale().y, 0.9f);
        }
    }
    EXPECT_GT(far, 5);
    EXPECT_GT(near, 5);
}

TEST_F(TrafficSpawner, ParkedPoliceOneEncounterAtATime) {
    auto& s = road(2);
    all_kinds(s);
    // isSpawnPolice stays off here: a direct call works without it, while a wave started by a
    // marker leaves parked police out.
    s.spawn_police = 1;
    zl::GameObject& hud = w.create("bg_P");
    auto& marker_img = hud.add<zl::Image>();
    // Starts transparent, so the alpha shows whether a police car was really placed: 0 while held
    // back, 1 after the spawn.
    marker_img.color = {1, 1, 1, 0};

    // A parked car or the motor unit it called holds the next one back.
    for (int which = 0; which < 2; ++which) {
        zl::GameObject& other = w.create("police_present");
        if (which == 0)
            other.add<carpolice>().set_enabled(false);
        else
            other.add<motorpolice>().set_enabled(false);
        s.Spawn_police();
        EXPECT_TRUE(copies("parked").empty());
        EXPECT_EQ(marker_img.color.a, 0);
        w.destroy(other);
        // The destroyed unit has to be gone before the next attempt, or it would go on holding
        // police back.
        flush();
    }
    s.Spawn_police();
    auto parked = copies("parked");
    ASSERT_EQ(parked.size(), 1u);
    EXPECT_EQ(parked[0]->parent(), nullptr);
    EXPECT_FLOAT_EQ(parked[0]->position().x, 2 + 50);
    EXPECT_FLOAT_EQ(parked[0]->position().y, -5.5f);
    EXPECT_FLOAT_EQ(parked[0]->z(), 500);
    EXPECT_EQ(marker_img.color, (zl::Color{1, 1, 1, 1}));
}

TEST_F(TrafficSpawner, PoliceInTrafficTakeLanesOneToThreeAndComeOneAtATime) {
    auto& s = road(2);
    all_kinds(s);
    s.spawn_policemoving = 1;
    s.isSpawnPolicemoving = true;
    std::set<int> lanes;
    for (int i = 0; i < 60; ++i) {
        s.spawnpolicemoving();
        s.spawnpolicemoving();  // the first one is still there
        auto cruisers = copies("cruiser");
        ASSERT_EQ(cruisers.size(), 1u);
        zl::GameObject* c = cruisers[0];
        int lane = container_index(c);
        lanes.insert(lane);
        EXPECT_EQ(c->get<vvv>()->index_Pos, lane);
        EXPECT_FLOAT_EQ(c->position().x, 2 + 50);
        // The lane shows in the container and index_Pos, not in the position: y and z are the same
        // for all three lanes.
        EXPECT_FLOAT_EQ(c->position().y, -5.5f);
        EXPECT_FLOAT_EQ(c->z(), 500);
        // Clears the way for the next round, as a cruiser still present blocks a new one.
        w.destroy(*c);
        flush();
    }
    EXPECT_EQ(lanes, (std::set<int>{1, 2, 3}));
}

TEST_F(TrafficSpawner, MissingLanesAndTemplatesAreLoggedNotFatal) {
    // Built by hand instead of through road(), so the spawner has no lanes or templates at all.
    zl::GameObject& o = w.create("spawner");
    auto& s = o.add<spawnObjects>();
    s.spawn_obstacle = s.spawn_coin_num = s.spawn_peple = s.spawn_police = 1;
    s.spawn_policemoving = 1;
    s.isSpawnPolice = s.isSpawnPolicemoving = true;
    // An empty tank lets the can spawn pass its fuel check and run into the missing setup too.
    fuel_bar(0);
    zl::log::set_quiet(true);
    int errors = zl::log::count(zl::log::Level::Error);
    s.on_trigger_enter(marker());  // no lanes, no templates
    EXPECT_GT(zl::log::count(zl::log::Level::Error), errors);
    // One lane point destroyed: that lane logs and spawns nothing.
    road();
    all_kinds(*sp);
    w.destroy(*lane_points[2]);
    flush();
    for (int i = 0; i < 50; ++i) sp->Spawn_car();
    zl::log::set_quiet(false);
    // Cars drawn for lanes 1 and 3 may still appear; just the lane whose point is gone has to stay
    // empty.
    for (zl::GameObject* c : copies("car_a")) EXPECT_NE(container_index(c), 2);
}

}  // namespace
