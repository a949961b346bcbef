// The rider's contacts on the road at 60 frames per second: what crashes it, what it picks up,
// what only counts in its own lane, and the timed routines the contacts start.
#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/spawnObjects.hpp"
#include "tests/game/ride/rider_fixture.hpp"

using namespace zl;
using zulan::test::kLaneY;
using zulan::test::Road;
using zulan::test::road_thing;
using zulan::test::RoadSetup;

namespace {

// Out of reach until the test brings it onto the rider.
constexpr Vec2 kFarAway{1000, 50};

// Tests add components through objects[0], so the given thing has to be the first entry, and
// further objects are pushed after it.
RoadSetup with(json thing) {
    RoadSetup s;
    s.objects.push_back(std::move(thing));
    return s;
}

// The rider is in sorting layer "4" here. Each tag is tried in that layer and, apart from the
// untagged control row, also in a way that must not count, each time on a fresh road so that no
// outcome carries over.
TEST(RiderContacts, CountOnlyInTheRidersLane) {
    struct Case {
        const char* tag;
        const char* layer;
        bool on_child;  // a car's lane is its first sprite below; the others' their own
        bool takes;
    };
    const Case cases[] = {
        {"car", "4", true, true},        {"car", "3", true, false},
        {"obstacle", "4", false, true},  {"obstacle", "3", false, false},
        {"obstacle", "4", true, false},  // an obstacle's sprite must be its own
        {"fule", "4", false, true},      {"fule", "2", false, false},
        {"turbo", "4", false, true},     {"turbo", "1", false, false},
        {"pin", "4", false, true},       {"pin", "3", false, false},
        {"Untagged", "4", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " in layer " + c.layer);
        Road r(with(road_thing("thing", c.tag, kFarAway, c.layer, c.on_child)));
        // One frame runs with the thing still out of reach, so whatever changes after bring()
        // comes from the contact.
        r.step();
        r.bring("thing");
        r.step();
        auto& p = r.p();
        std::string tag = c.tag;
        bool crashed = p.isfall;
        // A taken can is told by its box being off while the object still exists, because it grows
        // for a moment before it is destroyed. Turbo and pin also switch their box off, which is
        // why the tag is part of the test.
        bool took_fuel = tag == "fule" && r.h().find("thing")->destroying() == false &&
                         !r.h().find("thing")->get<BoxCollider>()->enabled();
        // Turbo shows as a speed above Max_Speed and a pin as the player component being disabled,
        // so a thing with the wrong effect fails here as well as one with no effect.
        bool turbo = p.normal_speed > p.Max_Speed;
        bool pinned = !p.enabled();
        bool expect_crash = c.takes && (tag == "car" || tag == "obstacle");
        EXPECT_EQ(crashed, expect_crash);
        EXPECT_EQ(took_fuel, c.takes && tag == "fule");
        EXPECT_EQ(turbo, c.takes && tag == "turbo");
        EXPECT_EQ(pinned, c.takes && tag == "pin");
        // Whatever is not taken keeps its box and passes through.
        if (!c.takes) {
            EXPECT_TRUE(r.h().find("thing")->get<BoxCollider>()->enabled());
        }
    }
}

TEST(RiderContacts, CarCrashStopsTheRideDrawsItFarthestAndSpeedsTheCarOn) {
    RoadSetup s = with(road_thing("car", "car", kFarAway, "4", true));
    // The tag alone is enough for a crash, as the table above shows; the car component is added so
    // that there is a speed to read afterwards.
    s.objects[0]["components"].push_back({{"type", "car"}});
    s.objects.push_back(road_thing("car2", "car", kFarAway, "4", true));
    s.objects[1]["components"].push_back({{"type", "car"}});
    Road r(s);
    r.step();
    r.bring("car");
    r.step();
    ASSERT_TRUE(r.p().isfall);
    EXPECT_EQ(r.ride().find_child("body")->get<SpriteRenderer>()->sorting_layer, "1");
    EXPECT_EQ(r.ride().find_child("body/rider")->get<SpriteRenderer>()->sorting_layer, "1");
    float v = r.h().find("car")->get<zulan::car>()->speed;
    EXPECT_GE(v, 7);
    EXPECT_LE(v, 10);
    // The round trip through int drops any fraction: 7.5 would come back as 7 and fail.
    EXPECT_EQ(v, float(int(v)));  // a whole number

    // The comparison is exact because a fallen ride must not move at all, not even by one frame of
    // slowing down.
    Vec2 at = r.ride().position();
    r.run(1);
    EXPECT_EQ(r.ride().position(), at);

    // A second car after the crash changes nothing (the ride now draws in "1", the car in "4"
    // would not count anyway: put it in "1" to be sure).
    r.h().find("car2")->find_child("body")->get<SpriteRenderer>()->sorting_layer = "1";
    auto* car2 = r.h().find("car2")->get<zulan::car>();
    // Zero lies outside the 7 to 10 that a crash gives, so a second crash being handled would
    // show.
    car2->speed = 0;
    r.bring("car2");
    r.step();
    EXPECT_EQ(car2->speed, 0);
}

TEST(RiderContacts, ObstacleCrashDrawsTheRideInDefaultAndFiresFall) {
    RoadSetup s = with(road_thing("cone", "obstacle", kFarAway, "4", false));
    // The smallest controller that shows the trigger: the transition leaves from any state, so it
    // does not matter where the animator stands when the rider falls.
    json controller = json::parse(R"({"format": 1,
        "parameters": [{"name": "fall", "type": "trigger"}],
        "states": [{"name": "ride"}, {"name": "fallen"}],
        "transitions": [{"from": "any", "to": "fallen", "conditions": [{"parameter": "fall"}]}]})");
    s.controller = controller;
    Road r(s);
    r.step();
    r.bring("cone");
    // The second step leaves the animator a frame after the contact to take the transition.
    r.step(2);
    EXPECT_TRUE(r.p().isfall);
    EXPECT_EQ(r.ride_layer(), "Default");
    EXPECT_EQ(r.ride().get<Animator>()->current_state(), "fallen");
}

TEST(RiderContacts, CrashStopsEverySoundAndEndsInGameOverAfterOnePointTwoSeconds) {
    RoadSetup s = with(road_thing("car", "car", kFarAway, "4", true));
    // The source sits on an object of its own, away from the ride, and loops, so it can only fall
    // silent here because the crash stopped it.
    s.objects.push_back({{"name", "radio"},
                         {"components", json::array({{{"type", "AudioSource"},
                                                      {"clip", "song"},
                                                      {"loop", true},
                                                      {"play_on_awake", true}}})}});
    Road r(s);
    r.step();
    auto* radio = r.h().find("radio")->get<AudioSource>();
    ASSERT_TRUE(radio->is_playing());
    // Counted just before the contact, so that the one extra routine below belongs to the crash
    // whatever else was already running.
    size_t routines = r.world().routine_count();
    r.bring("car");
    r.step();
    ASSERT_TRUE(r.p().isfall);
    EXPECT_FALSE(radio->is_playing());
    bool listed = false;
    for (auto& a : r.p().allAudioSources) listed = listed || a.get() == radio;
    EXPECT_TRUE(listed);
    // The game-over countdown: alive until 1.2 s have passed, then done.
    EXPECT_EQ(r.world().routine_count(), routines + 1);
    // With the contact frame this is about 1.17 s, just short of 1.2; the next 0.1 s brings it to
    // about 1.27.
    r.run(1.15f);
    EXPECT_EQ(r.world().routine_count(), routines + 1);
    r.run(0.1f);
    EXPECT_EQ(r.world().routine_count(), routines);
}

TEST(RiderContacts, GameOverPanelOpensOnePointTwoSecondsAfterTheCrash) {
    RoadSetup s = with(road_thing("car", "car", kFarAway, "4", true));
    s.gm_fields["panel_gameOver"] = "panel";
    // The panel starts inactive, so finding it active later means that the countdown opened it.
    s.objects.push_back({{"name", "panel"}, {"active", false}});
    Road r(s);
    r.step();
    r.bring("car");
    r.step();
    r.run(1.15f);
    EXPECT_FALSE(r.h().find("panel")->active_self());
    r.run(0.1f);
    EXPECT_TRUE(r.h().find("panel")->active_self());
}

TEST(RiderContacts, CrashingTheGoatLosesItButASpeedBumpDoesNot) {
    struct Case {
        const char* tag;
        const char* layer;
        bool on_child;
        bool loses_goat;
    };
    // The bump row keeps a fall apart from a loss: the rider does crash there, yet the goat and
    // motor 9 stay.
    const Case cases[] = {
        {"car", "4", true, true},
        {"obstacle", "4", false, true},
        {"bump speed", "4", false, false},
        {"car", "3", true, false},  // passed through: no crash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        RoadSetup s = with(road_thing("thing", c.tag, kFarAway, c.layer, c.on_child));
        s.motor = 9;
        Road r(s);
        // Ownership is read from the key being present, not from its value, so 0 serves as well as
        // any number.
        r.h().store().set_int("goat", 0);
        r.step();
        r.p().normal_speed = r.p().Max_Speed;  // so the bump counts
        r.bring("thing");
        r.step();
        // Only the car rows depend on the lane here. The car in "3" gives false, while the
        // obstacle and the bump are both expected to bring the rider down.
        EXPECT_EQ(r.p().isfall, std::string(c.tag) != "car" || c.loses_goat);
        EXPECT_EQ(r.h().store().has("goat"), !c.loses_goat);
        // Losing the goat also moves the selected motor from 9 back to 0, so the store does not go
        // on naming a ride that is gone.
        EXPECT_EQ(r.h().store().get_int("motor"), c.loses_goat ? 0 : 9);
    }
    // Another ride crashing leaves the goat in the garage.
    RoadSetup s = with(road_thing("thing", "car", kFarAway, "4", true));
    s.motor = 3;
    Road r(s);
    r.h().store().set_int("goat", 0);
    r.step();
    r.bring("thing");
    r.step();
    ASSERT_TRUE(r.p().isfall);
    EXPECT_TRUE(r.h().store().has("goat"));
    EXPECT_EQ(r.h().store().get_int("motor"), 3);
}

TEST(RiderContacts, SpeedBumpCrashesAtOrAboveMaxSpeedInAnyLane) {
    struct Case {
        float over_max;
        const char* layer;
        bool crash;
    };
    const Case cases[] = {
        {0, "4", true},       {0, "2", true},  // no lane test
        {0.01f, "4", true},                    // just past the top, as after a wheelie
        {10, "4", true},                       // a turbo
        {-0.01f, "4", false},                  // below the top it rides over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over_max);
        Road r(with(road_thing("bump", "bump speed", kFarAway, c.layer, false)));
        r.step();
        // Set right before the contact, which is judged before the frame's slow-down. The other
        // order would take 5/60, about 0.083, off first and put the 0 and 0.01 cases under the
        // top.
        r.p().normal_speed = r.p().Max_Speed + c.over_max;
        r.bring("bump");
        r.step();
        EXPECT_EQ(r.p().isfall, c.crash);
        if (c.crash) {
            EXPECT_EQ(r.ride_layer(), "1");
        }
    }
}

TEST(RiderContacts, FuelCanRefillsResetsTheSpawnerCountGrowsAndGoes) {
    RoadSetup s = with(road_thing("can", "fule", kFarAway, "4", false));
    s.objects.push_back(
        {{"name", "spawner"}, {"components", json::array({{{"type", "spawnObjects"}}})}});
    Road r(s);
    auto* spawner = r.h().find("spawner")->get<zulan::spawnObjects>();
    r.step();
    // A count other than zero, so that the reset by the can is visible.
    spawner->numSpawnPetrol = 3;
    GameObject& can = r.bring("can");
    r.step();
    EXPECT_EQ(spawner->numSpawnPetrol, 0);
    EXPECT_FALSE(can.get<BoxCollider>()->enabled());
    EXPECT_FALSE(r.p().isfall);
    r.run(0.1f);
    EXPECT_NE(can.local_scale(), (Vec2{1, 1}));  // the grow tween runs
    // The can is destroyed during the runs below, so its life is followed through a Ref; the plain
    // reference must not be used after that.
    Ref<GameObject> ref = can.ref();
    // About 0.24 s after the contact the can is still there, and after the next run, at about 0.36
    // s, it is gone.
    r.run(0.12f);
    EXPECT_TRUE(ref.alive());
    r.run(0.12f);
    EXPECT_FALSE(ref.alive());
}

TEST(RiderContacts, TwoTurbosThreeSecondsApartEndWhenTheFirstRoutineDoes) {
    RoadSetup s = with(road_thing("turbo1", "turbo", kFarAway, "4", false));
    s.objects.push_back(road_thing("turbo2", "turbo", kFarAway, "4", false));
    Road r(s);
    r.step();
    r.bring("turbo1");
    r.step();
    auto& p = r.p();
    float boost = p.Max_Speed + 10;
    // Set on contact, then the frame's slow-down of 5 per second.
    EXPECT_NEAR(p.normal_speed, boost - 5 / 60.0f, 1e-4f);
    EXPECT_FALSE(r.h().find("turbo1")->get<BoxCollider>()->enabled());
    EXPECT_FALSE(r.h().find("turbo1")->destroying());  // the pickup stays
    r.run(1);
    // One second plus the contact frame at 5 per second takes off about 5.08.
    EXPECT_NEAR(p.normal_speed, boost - 5 * (1 + 1 / 60.0f), 0.01f);

    // The contact frame, the second above and this run add up to exactly 3 s, so the second turbo
    // starts with 2 s left of the first routine.
    r.run(2 - 1 / 60.0f);
    r.bring("turbo2");
    r.step();
    // The second turbo sets the speed to the same boost again; it does not add to what is left of
    // the first.
    EXPECT_NEAR(p.normal_speed, boost - 5 / 60.0f, 1e-4f);
    // The first routine ends 5 s after the first turbo, 2 s after the second one.
    r.run(1.95f);
    // About 1.97 s after the second turbo some 9.8 has worn off, so the speed is still above boost
    // - 11 and the first routine has not yet ended it.
    EXPECT_GT(p.normal_speed, boost - 11);
    r.run(0.1f);
    // Now about 5.07 s after the first turbo. The drop to Min_speed comes from its routine, and
    // the tolerance allows one frame of slow-down below that.
    EXPECT_NEAR(p.normal_speed, p.Min_speed, 5 / 60.0f + 1e-4f);
    EXPECT_LE(p.normal_speed, p.Min_speed);
}

TEST(RiderContacts, PinHoldsTheRiderStillForFiveSecondsWithoutAFall) {
    Road r(with(road_thing("pin", "pin", kFarAway, "4", false)));
    r.step();
    r.bring("pin");
    r.step();
    auto& p = r.p();
    EXPECT_FALSE(p.enabled());
    EXPECT_FALSE(p.isfall);
    EXPECT_EQ(p.normal_speed, 0);
    EXPECT_FALSE(r.h().find("pin")->get<BoxCollider>()->enabled());
    Vec2 at = r.ride().position();
    // A swipe made while held must not move the ride, and the lane index must still be 0 when the
    // wait is nearly over.
    r.swipe(30);
    r.run(4.8f);
    EXPECT_EQ(r.ride().position(), at);
    EXPECT_EQ(p.indexWaypoint, 0);
    // The run before ended at about 4.82 s; this one passes the 5 s mark, and the ride sets off
    // again at Min_speed, not at the speed it had before the pin.
    r.run(0.3f);
    EXPECT_TRUE(p.enabled());
    EXPECT_GT(r.ride().position().x, at.x);
    EXPECT_NEAR(p.normal_speed, p.Min_speed, 5 / 60.0f + 1e-4f);
}

TEST(RiderContacts, ContactsStillArriveWhileTheRiderIsSuspended) {
    RoadSetup s = with(road_thing("car", "car", kFarAway, "4", true));
    Road r(s);
    r.step();
    // Disabling the component is what a pin does too, so a held rider can still be hit by a car.
    r.p().set_enabled(false);
    r.bring("car");
    r.step();
    EXPECT_TRUE(r.p().isfall);
}

}  // namespace
