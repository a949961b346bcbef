// The two rules that look at the rider's top speed, ridden on the first story ride: a police car
// in traffic starts its chase behind a rider at full speed, and a speed bump throws a rider at
// full speed. The speed comes from play (the wheelie key held, a turbo taken), never from a test
// setting it: a wheelie ends one step past Max_Speed, and both rules must fire there.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/vvv.hpp"

namespace {

// The first ride with nothing of its own on the road: no spawner waves, no placed obstacles.
struct EmptyRide {
    zl::testkit::Harness h{ZULAN_CONTENT_DIR, 5};
    zulan::player* rider = nullptr;

    EmptyRide() {
        zulan::register_game_types(zl::Registry::global());
        EXPECT_TRUE(h.load("ride_1"));
        zl::World& w = h.world();
        for (zl::GameObject* o : w.find_all_with_tag("Respawn", true)) o->set_active(false);
        for (const char* tag : {"obstacle", "car", "turbo"})
            for (zl::GameObject* o : w.find_all_with_tag(tag, true)) w.destroy(*o);
        h.step(1);
        rider = w.find_first<zulan::player>();
        EXPECT_NE(rider, nullptr);
    }
    zl::GameObject& ride() { return rider->object(); }
    std::string rider_layer() { return rider->sprite_render->sorting_layer; }
    // The lane container of a sorting layer, "lanes/<layer>".
    zl::GameObject* lane(const std::string& layer) { return h.find_path("lanes/" + layer); }
    // Holds the wheelie key until the speed has climbed to the top and stayed a little.
    void wheelie_to_the_top() {
        h.key_down("1");
        ASSERT_TRUE(h.step_until([&] { return rider->normal_speed >= rider->Max_Speed; }, 600));
        // The climb stops one step past the top, never on it.
        EXPECT_GT(rider->normal_speed, rider->Max_Speed);
    }
};

TEST(FullSpeedRulesRidden, APoliceCarPassedInAWheelieChasesAndOneAtCruisingSpeedDoesNot) {
    for (bool wheelie : {true, false}) {
        SCOPED_TRACE(wheelie ? "wheelie held" : "hands off");
        EmptyRide r;
        if (wheelie) r.wheelie_to_the_top();
        // A police car in a lane beside the rider, just passed.
        const std::string layer = r.rider_layer() == "2" ? "3" : "2";
        zl::GameObject* container = r.lane(layer);
        ASSERT_NE(container, nullptr);
        zl::GameObject* cop = r.h.world().spawn(
            "police_car", {r.ride().position().x - 2, container->position().y}, 0, container);
        ASSERT_NE(cop, nullptr);
        auto* police = cop->get<zulan::vvv>();
        ASSERT_NE(police, nullptr);
        // A second and a half behind the rider, key still held.
        r.h.step(90);
        EXPECT_FALSE(r.rider->isfall);
        EXPECT_EQ(police->followplayer, wheelie);
    }
}

TEST(FullSpeedRulesRidden, ASpeedBumpThrowsARiderInAWheelieOrATurboAndNotOneCruising) {
    enum How { Wheelie, Turbo, HandsOff };
    for (How how : {Wheelie, Turbo, HandsOff}) {
        SCOPED_TRACE(how == Wheelie ? "wheelie" : how == Turbo ? "turbo" : "hands off");
        EmptyRide r;
        zl::World& w = r.h.world();
        if (how == Wheelie) r.wheelie_to_the_top();
        if (how == Turbo) {
            // A turbo pickup right ahead in the rider's lane.
            zl::GameObject* t = w.spawn("turbo", r.ride().position() + zl::Vec2{3, 0});
            ASSERT_NE(t, nullptr);
            t->get<zl::SpriteRenderer>()->sorting_layer = r.rider_layer();
            ASSERT_TRUE(
                r.h.step_until([&] { return r.rider->normal_speed > r.rider->Max_Speed; }, 120));
        }
        // A bump across the road, in the farthest lane: a bump has no lane test.
        zl::GameObject* bump = w.spawn("speed_bump", r.ride().position() + zl::Vec2{6, 0});
        ASSERT_NE(bump, nullptr);
        bump->get<zl::SpriteRenderer>()->sorting_layer = "1";
        r.h.step(60);
        EXPECT_EQ(r.rider->isfall, how != HandsOff);
        if (r.rider->isfall) {
            EXPECT_STREQ(r.rider->fall_cause, "bump");
        }
        EXPECT_GT(r.ride().position().x, bump->position().x - 1);
    }
}

}  // namespace
