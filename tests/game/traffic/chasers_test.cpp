// Chasers on a small road: a parked police car that calls a motor unit, the motor police and the
// gangster chasing a rider moved by hand, and pedestrians brushing past the rider.
// The camera shows 17.8 x 10 units around the rider; stepped at 60 frames, 50 physics steps a
// second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/Gangester.hpp"
#include "game/traffic/carpolice.hpp"
#include "game/traffic/motorpolice.hpp"
#include "game/traffic/peple.hpp"

using namespace zl;
using json = nlohmann::json;

namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kClear{0, 0, 0, 0};
constexpr Vec2 kRiderAt{100, -2.5f};  // lane "3"

json voice(const std::string& name) {
    return {{"name", name}, {"clip", "v_" + name}};
}

json image(const char* name, bool active = true, json children = json::array()) {
    return {{"name", name},
            {"active", active},
            {"components", {{{"type", "Image"}, {"color", {0.2, 0.3, 0.4, 0.5}}}}},
            {"children", children}};
}

json sprite_child(const char* name, const char* layer, json children = json::array()) {
    return {{"name", name},
            {"components", {{{"type", "SpriteRenderer"}, {"sorting_layer", layer}}}},
            {"children", children}};
}

struct Chasers : ::testing::Test {
    testkit::Harness h{{}};

    void SetUp() override {
        zulan::register_game_types(Registry::global());
        auto& tags = h.content().settings().tags;
        for (const char* t : {"Player", "MainCamera", "peple", "boy", "oldman", "girl"})
            tags.push_back(t);
        add_templates();
        json dialogs = json::array();
        for (const char* n :
             {"warningpolice", "police1", "police2", "tackpolice1", "tackpolice2", "tackpolice3"})
            dialogs.push_back(voice(n));
        json objects = {
            {{"name", "Main Camera"},
             {"tag", "MainCamera"},
             {"position", {kRiderAt.x, kRiderAt.y}},
             {"components", {{{"type", "Camera"}, {"orthographic_size", 5}}}}},
            {{"name", "sound_manager"},
             {"components", {{{"type", "sound_manager"}, {"dialogs", dialogs}}}}},
            // The level manager's own steps are another story; only its panels and `run` count.
            {{"name", "GameManager"},
             {"components",
              {{{"type", "Gamemanager"},
                {"enabled", false},
                {"victory_panel", "Canvas/victory"},
                {"panel_gameOver", "Canvas/gameover"}}}}},
            {{"name", "Canvas"},
             {"children",
              {image("bg_W"), image("bg_G"), image("bg_P"),
               image("gameover", false, json::array({image("bg_fall")})),
               image("victory", false)}}},
            // The rider's own steps are off: tests move it and set its fields by hand.
            {{"name", "rider"},
             {"tag", "Player"},
             {"position", {kRiderAt.x, kRiderAt.y}},
             {"components",
              {{{"type", "player"}, {"enabled", false}, {"Max_Speed", 12}},
               {{"type", "BoxCollider"}, {"is_trigger", true}},
               {{"type", "AudioSource"}, {"clip", "engine"}, {"loop", true}}}},
             {"children", {sprite_child("body", "3")}}},
        };
        h.content().add_scene("road", {{"format", 1}, {"objects", objects}});
        log::set_quiet(true);  // the level manager and rider miss their HUD here, and say so
        ASSERT_TRUE(h.load("road"));
        h.step();
        log::set_quiet(false);
        h.world().recorder().clear();
    }

    void add_templates() {
        auto& c = h.content();
        json body = sprite_child("body", "2", json::array({sprite_child("light", "2")}));
        c.add_template("motor_unit",
                       {{"name", "motor_unit"},
                        {"components",
                         {{{"type", "motorpolice"}, {"speed", 20}, {"sprit", "caught_by_police"}},
                          {{"type", "AudioSource"},
                           {"clip", "siren"},
                           {"loop", true},
                           {"play_on_awake", false}}}},
                        {"children", {body}}});
        c.add_template("still_unit", {{"name", "still_unit"},
                                      {"components",
                                       {{{"type", "motorpolice"}, {"speed", 0}},
                                        {{"type", "AudioSource"},
                                         {"clip", "siren"},
                                         {"loop", true},
                                         {"play_on_awake", false}}}},
                                      {"children", {body}}});
        c.add_template("gangster", {{"name", "gangster"},
                                    {"components", {{{"type", "Gangester"}, {"speed", 20}}}},
                                    {"children", {body}}});
        c.add_template("still_gangster", {{"name", "still_gangster"},
                                          {"components", {{{"type", "Gangester"}, {"speed", 0}}}},
                                          {"children", {body}}});
        c.add_template("parked_police",
                       {{"name", "parked_police"},
                        {"components",
                         {{{"type", "carpolice"}, {"motorpolice", "motor_unit"}},
                          {{"type", "AudioSource"}, {"clip", "horn"}, {"play_on_awake", false}}}},
                        {"children", {sprite_child("body", "obstacl")}}});
        for (const char* kind : {"peple", "boy", "oldman", "girl"})
            c.add_template(
                std::string("ped_") + kind,
                {{"name", std::string("ped_") + kind},
                 {"tag", kind},
                 {"components",
                  {{{"type", "peple"},
                    {"speed", 1.5},
                    {"gangester", "gangster"},
                    {"clip", {"shout0", "shout1", "shout2"}}},
                   {{"type", "AudioSource"}, {"clip", "gangster_call"}, {"play_on_awake", false}}}},
                 {"children", {sprite_child("body", "0")}}});
    }

    // By tag: the rider names its object after the ride when it wakes.
    GameObject& rider() { return *h.world().find_with_tag("Player"); }
    zulan::player& rider_b() { return *rider().get<zulan::player>(); }
    zulan::Gamemanager& gm() { return *h.find("GameManager")->get<zulan::Gamemanager>(); }
    Image& icon(const char* name) { return *h.find(name)->get<Image>(); }
    GameObject& spawn(const char* tpl, Vec2 at) {
        GameObject* o = h.world().spawn(tpl, at);
        EXPECT_NE(o, nullptr) << tpl;
        return *o;
    }
    // Moves the rider (and the camera with it, as the following camera would).
    void put_rider(Vec2 p) {
        rider().set_position(p);
        h.find("Main Camera")->set_position(p);
    }
    int plays(const std::string& clip) {
        auto& s = h.world().recorder().sounds;
        return int(std::count_if(s.begin(), s.end(), [&](auto& r) { return r.clip == clip; }));
    }
    int plays_prefix(const std::string& prefix) {
        auto& s = h.world().recorder().sounds;
        return int(std::count_if(s.begin(), s.end(),
                                 [&](auto& r) { return r.clip.rfind(prefix, 0) == 0; }));
    }
    size_t count_units() { return h.world().find_all<zulan::motorpolice>().size(); }
    size_t count_gangsters() { return h.world().find_all<zulan::Gangester>().size(); }
};

// --- parked police car ---

TEST_F(Chasers, ParkedCarInViewHidesItsMarkerAndCallsOneUnitOnlyWhenAWheelieIsHeld) {
    icon("bg_P").color = kWhite;  // the spawner shows it when it places the car
    auto& car = spawn("parked_police", {kRiderAt.x + 5, 0.5f});
    h.step(30);
    EXPECT_EQ(icon("bg_P").color, kClear);
    EXPECT_EQ(count_units(), 0u);
    EXPECT_FALSE(car.get<zulan::carpolice>()->iscreate);

    // A wheelie started while the car is still in view calls the unit at that moment.
    rider_b().increaceSpeed = true;
    h.step();
    auto units = h.world().find_all<zulan::motorpolice>();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_TRUE(car.get<zulan::carpolice>()->iscreate);
    EXPECT_EQ(plays("horn"), 1);
    // Placed 30 units behind the rider; one physics step of chase has moved it at most 0.4.
    Vec2 at = units[0]->object().position();
    EXPECT_NEAR(at.y, kRiderAt.y, 1e-4f);
    EXPECT_GE(at.x, kRiderAt.x - 30);
    EXPECT_LE(at.x, kRiderAt.x - 30 + 0.41f);

    // The call line comes 2 s later, once.
    h.step(115);
    EXPECT_EQ(plays_prefix("v_police"), 0);
    h.step(6);
    EXPECT_EQ(plays_prefix("v_police"), 1);

    // Wheelies go on, the unit is gone: the car never calls another.
    h.world().destroy(units[0]->object());
    h.step(120);
    EXPECT_EQ(count_units(), 0u);
    EXPECT_EQ(plays("horn"), 1);
    EXPECT_EQ(plays_prefix("v_police"), 1);
}

TEST_F(Chasers, ParkedCarOutOfViewIgnoresWheeliesAndLeavesItsMarker) {
    icon("bg_P").color = kWhite;
    rider_b().increaceSpeed = true;
    spawn("parked_police", {kRiderAt.x + 40, 0.5f});
    h.step(60);
    EXPECT_EQ(count_units(), 0u);
    EXPECT_EQ(icon("bg_P").color, kWhite);
    EXPECT_EQ(plays("horn"), 0);
}

TEST_F(Chasers, ParkedCarWithNoUnitTemplateLogsAndStillCountsItsCall) {
    auto& car = spawn("parked_police", {kRiderAt.x + 5, 0.5f});
    car.get<zulan::carpolice>()->motorpolice = {};
    rider_b().increaceSpeed = true;
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    h.step(3);
    log::set_quiet(false);
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_EQ(count_units(), 0u);
    EXPECT_TRUE(car.get<zulan::carpolice>()->iscreate);
}

// --- motor police ---

TEST_F(Chasers, MotorUnitClosesInAtSceneSpeedOffScreenThenAtTwoThirdsOfTopSpeed) {
    auto& unit = spawn("motor_unit", {kRiderAt.x - 34, kRiderAt.y});
    unit.set_position(unit.position(), 7);
    auto& mp = *unit.get<zulan::motorpolice>();
    h.step(2);  // two frames hold at least one physics step
    EXPECT_EQ(plays("v_warningpolice"), 1);
    // Off screen: icon shown, siren quiet, scene speed; drawn in the rider's lane at depth 0.
    EXPECT_EQ(icon("bg_W").color, kWhite);
    EXPECT_FALSE(unit.get<AudioSource>()->is_playing());
    EXPECT_FLOAT_EQ(mp.speed, 20);
    EXPECT_EQ(unit.z(), 0);
    EXPECT_EQ(unit.find_child("body")->get<SpriteRenderer>()->sorting_layer, "3");
    EXPECT_EQ(unit.find_child("body/light")->get<SpriteRenderer>()->sorting_layer, "3");

    // 20 units/s for one second: 20 units closer, straight along the road.
    float x0 = unit.position().x;
    h.step(60);
    EXPECT_NEAR(unit.position().x - x0, 20, 0.41f);
    EXPECT_NEAR(unit.position().y, kRiderAt.y, 1e-4f);

    ASSERT_TRUE(h.step_until([&] { return mp.speed != 20; }, 60));
    EXPECT_FLOAT_EQ(mp.speed, 12 / 1.5f);
    EXPECT_TRUE(unit.get<AudioSource>()->is_playing());
    EXPECT_EQ(icon("bg_W").color, kClear);

    // The rider follows its lane: so does the unit.
    rider().find_child("body")->get<SpriteRenderer>()->sorting_layer = "1";
    h.step(2);
    EXPECT_EQ(unit.find_child("body/light")->get<SpriteRenderer>()->sorting_layer, "1");

    // However long the chase, the warning line was heard once.
    rider_b().Max_Speed = 0;
    h.step(600);
    EXPECT_EQ(plays("v_warningpolice"), 1);
}

TEST_F(Chasers, MotorUnitNeverOvershootsTheRider) {
    auto& unit = spawn("motor_unit", {kRiderAt.x - 0.3f, kRiderAt.y + 0.2f});
    rider_b().isfall = true;  // keeps the catch out of the way
    h.step(3);
    EXPECT_EQ(unit.position(), kRiderAt);
}

TEST_F(Chasers, MotorUnitCatchEndsTheRideAtOnceAndNeverCatchesTwice) {
    auto& unit = spawn("motor_unit", {kRiderAt.x - 4, kRiderAt.y});
    auto& mp = *unit.get<zulan::motorpolice>();
    h.step();
    ASSERT_TRUE(unit.get<AudioSource>()->is_playing());
    ASSERT_TRUE(rider().get<AudioSource>()->is_playing());
    ASSERT_TRUE(h.step_until([&] { return rider_b().isfall; }, 120));

    EXPECT_TRUE(mp.isfinished);
    EXPECT_TRUE(h.find("gameover")->active_self());
    EXPECT_EQ(h.find("bg_fall")->get<Image>()->sprite, "caught_by_police");
    EXPECT_EQ(plays_prefix("v_tackpolice"), 1);
    EXPECT_FALSE(rider().get<AudioSource>()->is_playing());
    // The rider has fallen: the icon shows and the siren stays off; the unit stays.
    h.step();
    EXPECT_FALSE(unit.get<AudioSource>()->is_playing());
    EXPECT_EQ(icon("bg_W").color, kWhite);
    EXPECT_EQ(count_units(), 1u);

    // Even if the rider were up again, this unit has had its catch.
    rider_b().isfall = false;
    h.find("gameover")->set_active(false);
    h.step(30);
    EXPECT_FALSE(rider_b().isfall);
    EXPECT_FALSE(h.find("gameover")->active_self());
    EXPECT_EQ(plays_prefix("v_tackpolice"), 1);
}

TEST_F(Chasers, MotorUnitDoesNotCatchAfterVictoryOrAFall) {
    for (bool victory : {true, false}) {
        SCOPED_TRACE(victory ? "victory panel shown" : "rider already fallen");
        h.find("victory")->set_active(victory);
        rider_b().isfall = !victory;
        auto& unit = spawn("motor_unit", {kRiderAt.x - 0.5f, kRiderAt.y});
        h.step(30);
        EXPECT_FALSE(unit.get<zulan::motorpolice>()->isfinished);
        EXPECT_EQ(rider_b().isfall, !victory);
        EXPECT_FALSE(h.find("gameover")->active_self());
        EXPECT_EQ(plays_prefix("v_tackpolice"), 0);
        h.world().destroy(unit);
        h.step();
    }
}

TEST_F(Chasers, MotorUnitIconSizeFollowsDistanceBandsAndEscapeCountsOnce) {
    struct Case {
        float d;
        float k;  // 0: the size is left alone
        bool removed;
    };
    const Case cases[] = {{5, 0, false},        {10, 0, false},       {10.5f, 1, false},
                          {15, 0.5f, false},    {24.9f, 0.5f, false}, {25, 0.4f, false},
                          {29.9f, 0.4f, false}, {30, 0, false},       {35, 0, false},
                          {35.01f, 0, true}};
    rider_b().Max_Speed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        GameObject& ic = *h.find("bg_W");
        ic.set_local_scale({2, 2});
        int run = gm().run;
        auto& unit = spawn("still_unit", {kRiderAt.x - c.d, kRiderAt.y});
        Ref<GameObject> ref = unit.ref();
        h.step();
        // One frame covers 3 x 1/60 of the way to the band's size.
        float want = c.k > 0 ? 2 + (c.k - 2) * 0.05f : 2;
        EXPECT_NEAR(ic.local_scale().x, want, 1e-4f);
        EXPECT_NEAR(ic.local_scale().y, want, 1e-4f);
        EXPECT_EQ(!ref, c.removed);
        EXPECT_EQ(gm().run, run + (c.removed ? 1 : 0));
        if (c.removed) {
            EXPECT_EQ(icon("bg_W").color, kClear);
        } else {
            h.world().destroy(unit);
        }
        h.step();
        EXPECT_EQ(gm().run, run + (c.removed ? 1 : 0));
    }
}

TEST_F(Chasers, MotorUnitEscapesWhenTheRiderOutrunsIt) {
    // On screen the unit makes 8 units/s; a rider at 12 gains 4 units a second and is lost once
    // the gap passes 35: the counter on the victory panel goes up by one.
    auto& unit = spawn("motor_unit", {kRiderAt.x - 3, kRiderAt.y});
    Ref<GameObject> ref = unit.ref();
    h.step();
    float x = kRiderAt.x;
    bool gone = false;
    for (int f = 0; f < 60 * 20 && !gone; ++f) {
        x += 12.0f / 60;
        put_rider({x, kRiderAt.y});
        h.step();
        gone = !ref;
    }
    EXPECT_TRUE(gone);
    EXPECT_FALSE(rider_b().isfall);
    EXPECT_EQ(gm().run, 1);
}

// --- gangster ---

TEST_F(Chasers, GangsterIconShowsBeyondTenAndItGivesUpBeyondTwentyFive) {
    struct Case {
        float d;
        Color icon;
        bool removed;
    };
    rider_b().Max_Speed = 0;  // keeps every gangster where it is put
    const Case cases[] = {{5, kClear, false},
                          {10, kClear, false},
                          {10.01f, kWhite, false},
                          {25, kWhite, false},
                          {25.01f, kClear, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        h.find("bg_G")->set_local_scale({1.5f, 1.5f});
        auto& g = spawn("still_gangster", {kRiderAt.x - c.d, kRiderAt.y});
        Ref<GameObject> ref = g.ref();
        h.step(2);  // its rules run on physics steps: two frames hold at least one
        EXPECT_EQ(icon("bg_G").color, c.icon);
        EXPECT_EQ(!ref, c.removed);
        EXPECT_EQ(h.find("bg_G")->local_scale(), (Vec2{1.5f, 1.5f}));
        if (!c.removed) h.world().destroy(g);
        h.step();
    }
    EXPECT_EQ(gm().run, 0);  // a gangster that gives up is no escape
}

TEST_F(Chasers, GangsterRunsAtItsSceneSpeedUntilSeenThenAtTopSpeedOverOnePointSeven) {
    auto& g = spawn("gangster", {kRiderAt.x - 20, kRiderAt.y});
    auto& gs = *g.get<zulan::Gangester>();
    h.step(2);
    EXPECT_FLOAT_EQ(gs.speed, 20);
    EXPECT_EQ(g.find_child("body/light")->get<SpriteRenderer>()->sorting_layer, "3");
    float x0 = g.position().x;
    h.step(30);
    EXPECT_NEAR(g.position().x - x0, 10, 0.41f);
    ASSERT_TRUE(h.step_until([&] { return gs.speed != 20; }, 60));
    EXPECT_FLOAT_EQ(gs.speed, 12 / 1.7f);
}

TEST_F(Chasers, GangsterCatchEndsTheRideWithoutPictureOrVoiceAndOnlyOnce) {
    auto& g = spawn("gangster", {kRiderAt.x - 3, kRiderAt.y});
    ASSERT_TRUE(h.step_until([&] { return rider_b().isfall; }, 120));
    EXPECT_TRUE(g.get<zulan::Gangester>()->isfinished);
    EXPECT_TRUE(h.find("gameover")->active_self());
    EXPECT_EQ(h.find("bg_fall")->get<Image>()->sprite, "");
    EXPECT_FALSE(rider().get<AudioSource>()->is_playing());
    EXPECT_EQ(plays_prefix("v_"), 0);

    rider_b().isfall = false;
    h.find("gameover")->set_active(false);
    h.step(30);
    EXPECT_FALSE(rider_b().isfall);
    EXPECT_FALSE(h.find("gameover")->active_self());
    EXPECT_EQ(count_gangsters(), 1u);
}

TEST_F(Chasers, GangsterDoesNotCatchWhileTheVictoryPanelIsShown) {
    h.find("victory")->set_active(true);
    auto& g = spawn("gangster", {kRiderAt.x - 0.5f, kRiderAt.y});
    h.step(30);
    EXPECT_FALSE(g.get<zulan::Gangester>()->isfinished);
    EXPECT_FALSE(rider_b().isfall);
    EXPECT_FALSE(h.find("gameover")->active_self());
}

// --- pedestrians ---

TEST_F(Chasers, PedestrianWalksAlongItsOwnXAxis) {
    auto& right = spawn("ped_boy", {kRiderAt.x, 0.5f});
    auto& left = spawn("ped_girl", {kRiderAt.x, -4.5f});
    left.set_rotation(180);
    h.step(60);  // 50 physics steps of 1.5 units/s
    EXPECT_NEAR(right.position().x - kRiderAt.x, 1.5f, 0.031f);
    EXPECT_NEAR(left.position().x - kRiderAt.x, -1.5f, 0.031f);
    EXPECT_NEAR(left.position().y, -4.5f, 1e-3f);
}

TEST_F(Chasers, PedestrianCallsAGangsterOnlyForARiderInTheTopLaneAndNoOtherChaser) {
    auto& rider_box = *rider().get<BoxCollider>();
    auto& lane = *rider().find_child("body")->get<SpriteRenderer>();
    auto& ped = spawn("ped_peple", {kRiderAt.x, 0.5f});
    ped.set_position(ped.position(), 3);
    h.step();
    auto& p = *ped.get<zulan::peple>();

    // Lane "3": nothing.
    p.on_trigger_enter(rider_box);
    h.step();
    EXPECT_EQ(count_gangsters(), 0u);
    EXPECT_EQ(plays("gangster_call"), 0);

    // A motor police unit on the rider: still nothing.
    lane.sorting_layer = "1";
    auto& unit = spawn("still_unit", {kRiderAt.x - 5, kRiderAt.y});
    h.step();
    p.on_trigger_enter(rider_box);
    h.step();
    EXPECT_EQ(count_gangsters(), 0u);
    h.world().destroy(unit);
    h.step();

    // Top lane, no chaser: a gangster 20 units behind the pedestrian, and the pedestrian's call.
    Vec2 at = ped.position();
    p.on_trigger_enter(rider_box);
    auto gangsters = h.world().find_all<zulan::Gangester>();
    ASSERT_EQ(gangsters.size(), 1u);
    EXPECT_EQ(gangsters[0]->object().position(), (Vec2{at.x - 20, at.y}));
    EXPECT_EQ(gangsters[0]->object().z(), 3);
    EXPECT_EQ(plays("gangster_call"), 1);

    // One gangster at a time.
    h.step();
    p.on_trigger_enter(rider_box);
    h.step();
    EXPECT_EQ(count_gangsters(), 1u);
    EXPECT_EQ(plays("gangster_call"), 1);

    // Something else brushing past in the top lane is no rider.
    GameObject& other = h.world().create("car");
    other.add<BoxCollider>();
    h.world().create("body", &other).add<SpriteRenderer>().sorting_layer = "1";
    h.world().destroy(gangsters[0]->object());
    h.step();
    p.on_trigger_enter(*other.get<BoxCollider>());
    EXPECT_EQ(count_gangsters(), 0u);
}

TEST_F(Chasers, PedestriansShoutARandomClipOfTheirKind) {
    struct Case {
        const char* tpl;
        int kinds;  // how many of the three clips it draws from
    };
    auto& rider_box = *rider().get<BoxCollider>();
    rider().find_child("body")->get<SpriteRenderer>()->sorting_layer = "1";
    for (const Case c : {Case{"ped_boy", 3}, Case{"ped_oldman", 3}, Case{"ped_girl", 2}}) {
        SCOPED_TRACE(c.tpl);
        h.world().recorder().clear();
        auto& ped = spawn(c.tpl, {kRiderAt.x, 0.5f});
        h.step();
        for (int i = 0; i < 60; ++i) ped.get<zulan::peple>()->on_trigger_enter(rider_box);
        for (int k = 0; k < 3; ++k) {
            std::string clip = "shout" + std::to_string(k);
            if (k < c.kinds)
                EXPECT_GT(plays(clip), 5) << clip;
            else
                EXPECT_EQ(plays(clip), 0) << clip;
        }
        EXPECT_EQ(plays("shout0") + plays("shout1") + plays("shout2"), 60);
        EXPECT_EQ(count_gangsters(), 0u);
        h.world().destroy(ped);
        h.step();
    }
}

TEST_F(Chasers, PedestrianWithTooFewClipsLogsInsteadOfShouting) {
    auto& rider_box = *rider().get<BoxCollider>();
    rider().find_child("body")->get<SpriteRenderer>()->sorting_layer = "1";
    auto& ped = spawn("ped_oldman", {kRiderAt.x, 0.5f});
    ped.get<zulan::peple>()->clip = {"only"};
    h.step();
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    for (int i = 0; i < 30; ++i) ped.get<zulan::peple>()->on_trigger_enter(rider_box);
    log::set_quiet(false);
    EXPECT_GT(log::count(log::Level::Error), errors);
    EXPECT_GT(plays("only"), 0);
    EXPECT_EQ(plays("only") + log::count(log::Level::Error) - errors, 30);
}

}  // namespace
