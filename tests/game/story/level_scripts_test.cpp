// Level scripts on a small road: the race start of the three races, trucks with their lane
// warning and alternating speed bumps, and the passenger and the box carried on the motorbike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/story/lvl2.hpp"
#include "game/story/lvl_3.hpp"
#include "game/story/lvl_9.hpp"
#include "tests/game/story/rival_fixture.hpp"

using namespace zulan;
using namespace zulan::test;

namespace {

json ui(const std::string& name, bool active = true, json children = json::array()) {
    // A list given as {one_item}: GCC reads it as a list of one, clang as the item itself.
    if (children.is_object()) children = json::array({children});
    // Nested children give the slash-separated paths, such as Canvas/panel_move, by which the
    // scripts' fields name their panels.
    return {{"name", name}, {"active", active}, {"children", children}};
}

// A manager with one looping track. Its clip name is what the race test counts, so each start of
// the music can be told from the countdown and the radio.
json sound_manager_with_music() {
    return {{"name", "sound_manager"},
            {"components",
             json::array({{{"type", "sound_manager"},
                           {"musics", json::array({{{"clip", "race_music"}, {"loop", true}}})}}})}};
}

// Counts the live copies of a template and leaves out those already being destroyed. Found objects
// are appended to out without clearing it, so a caller that reuses its vector must empty it first.
// Callers index the result as first and second spawn, which relies on the walk meeting copies in
// the order they were spawned.
size_t copies(zl::World& w, const std::string& tpl, std::vector<zl::GameObject*>* out = nullptr) {
    size_t n = 0;
    w.walk([&](zl::GameObject& o) {
        if (o.template_name == tpl && !o.destroying()) {
            ++n;
            if (out) out->push_back(&o);
        }
        return true;
    });
    return n;
}

// Counts starts of a clip over the whole recording, not sounds playing now. The number never drops
// when a sound stops, which is why the race music reads 1 during the hold and 2 after the go.
int plays(zl::World& w, const std::string& clip) {
    int n = 0;
    for (auto& s : w.recorder().sounds) n += s.clip == clip;
    return n;
}

// --- the race start ---

struct HoldCase {
    const char* script;
    const char* rival;
    int build_index;
    // The expected outcome, and for lvl_9 also the value written to its "hold" field. The two
    // lvl_9 rows share a build index, so only that field can explain their difference.
    bool holds;
};

TEST(OpeningHold, RiderLevelManagerAndRivalWaitThreeSecondsThenTheRaceStarts) {
    const HoldCase cases[] = {{"boss_gholam", "gholam", 5, true},
                              {"lvl5", "naser", 12, true},
                              // lvl_9 holds where its "hold" says so (the level file's
                              // "hold"), wherever the level stands
                              {"lvl_9", "feri", 16, true},
                              {"lvl_9", "feri", 16, false}};
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " at " + std::to_string(c.build_index));
        RoadSetup s;
        s.controller = story_controller();
        s.build_index = c.build_index;
        // The manager has to start enabled; otherwise finding it disabled during the wait would
        // prove nothing about the hold.
        s.gm_fields = {{"enabled", true}};
        json rival_b = {{"type", c.rival}, {"speed", 10}};
        json script = {{"type", c.script},
                       {"panel_move", "Canvas/panel_move"},
                       {"traficlight", "Canvas/light"}};
        if (std::string(c.script) == "lvl_9") {
            // Spawns stay silent here.
            script["timer_kamion"] = 1 << 30;
            script["random_Spawn"] = 1 << 30;
            script["hold"] = c.holds;
        }
        json objects = lanes_and_spawner({{"2", {rival(c.rival, rival_b, {30, -1.5f})}}});
        objects.push_back(sound_manager_with_music());
        objects.push_back(ui("Canvas", true, {ui("panel_move"), ui("light")}));
        // A looping source that has nothing to do with the race, there to show that the countdown
        // silences sounds the script holds no reference to.
        objects.push_back(
            {{"name", "radio"},
             {"components",
              json::array({{{"type", "AudioSource"}, {"clip", "radio"}, {"loop", true}}})}});
        // The countdown source sits on the script's own object with play_on_awake off, so a
        // recorded play of it can only come from the script starting it.
        objects.push_back({{"name", "race_start"},
                           {"components", json::array({script,
                                                       {{"type", "AudioSource"},
                                                        {"clip", "countdown"},
                                                        {"play_on_awake", false}}})}});
        s.objects = objects;
        Road r(s);
        ASSERT_EQ(r.world().scenes().active_index(), c.build_index);
        zl::GameObject& rv = *r.h().find(c.rival);
        // The rival's type changes with the case, so it is reached through the base class as the
        // first component. Keep the rival's script first in the list that rival() builds, or the
        // enabled checks will look at something else.
        auto* rival_behaviour = static_cast<zl::Behaviour*>(rv.components()[0].get());
        auto* radio = r.h().find("radio")->get<zl::AudioSource>();
        // Read before the first step, because the hold must keep both at these exact positions
        // from the very first frame.
        const float rider_x = r.ride().position().x, rival_x = rv.position().x;

        r.step();
        // Without a hold there is no countdown and the panel stays, and a second of riding must
        // cover more than 5 units. The rest of the loop body describes the wait, so this case
        // leaves here.
        if (!c.holds) {
            r.run(1);
            EXPECT_GT(r.ride().position().x, rider_x + 5) << "rides from the first frame";
            EXPECT_TRUE(r.h().find("panel_move")->active_self());
            EXPECT_EQ(plays(r.world(), "countdown"), 0);
            continue;
        }
        EXPECT_EQ(plays(r.world(), "countdown"), 1);
        EXPECT_FALSE(radio->is_playing()) << "every sound stops for the countdown";
        // Together with the single step above this comes to about 2.92 seconds, just short of the
        // three-second go.
        r.run(2.9f);
        EXPECT_FLOAT_EQ(r.ride().position().x, rider_x);
        EXPECT_FLOAT_EQ(rv.position().x, rival_x);
        EXPECT_FALSE(r.p().enabled());
        EXPECT_FALSE(r.gm().enabled());
        EXPECT_FALSE(rival_behaviour->enabled());
        EXPECT_FALSE(r.h().find("panel_move")->active_self());
        EXPECT_TRUE(r.h().find("light")->active_self());
        EXPECT_EQ(plays(r.world(), "race_music"), 1)
            << "only the manager's own start, then stopped";

        // Now about 3.12 seconds in, so the go has passed and everything that was held must be
        // back, with the light gone.
        r.run(0.2f);
        EXPECT_TRUE(r.p().enabled());
        EXPECT_TRUE(r.gm().enabled());
        EXPECT_TRUE(rival_behaviour->enabled());
        EXPECT_TRUE(r.h().find("panel_move")->active_self());
        EXPECT_FALSE(r.h().find("light")->active_self());
        EXPECT_EQ(plays(r.world(), "race_music"), 2) << "the race music starts at the go";
        r.run(1);
        EXPECT_GT(r.ride().position().x, rider_x + 5);
        EXPECT_GT(rv.position().x, rival_x + 5);
    }
}

// --- trucks and speed bumps ---

struct TrucksAndBumps : ::testing::Test {
    std::unique_ptr<Road> r;
    // The arguments are odds for each tick: 1 spawns every time and 1 << 30 practically never.
    // Scheduled spawns are thus either certain or silent, and no test depends on a random draw.
    void make(int bump_odds, int truck_odds) {
        RoadSetup s;
        s.controller = story_controller();
        // The template starts on the "Default" layer, so a copy found on "1" or "3" shows that the
        // script chose its lane's layer at the spawn.
        s.templates["bump_t"] = {
            {"name", "bump_t"},
            {"tag", "bump speed"},
            {"components",
             json::array({{{"type", "SpriteRenderer"}, {"sorting_layer", "Default"}}})}};
        // The truck's renderer sits on a child and its body on the root, so the layer must be set
        // through the children. With gravity off the truck keeps the height of its lane while it
        // drives.
        s.templates["truck_t"] = {
            {"name", "truck_t"},
            {"components", json::array({{{"type", "Rigidbody"}, {"gravity_scale", 0}}})},
            {"children",
             json::array({{{"name", "body"},
                           {"components", json::array({{{"type", "SpriteRenderer"}}})}}})}};
        // The lane heights are the same for both kinds, -0.5 above and -2.5 below, so a spawn's y
        // alone tells its lane. No "hold" is given, and the rider is expected to leave at once.
        json script = {{"type", "lvl_9"},           {"timer_kamion", truck_odds},
                       {"random_Spawn", bump_odds}, {"camel", "bump_t"},
                       {"car", "truck_t"},          {"warrning_car", "Canvas/warning"},
                       {"point_spawn", "point"},    {"bump_up", -0.5},
                       {"bump_down", -2.5},         {"truck_up", -0.5},
                       {"truck_down", -2.5}};
        // Both warning lamps start off, so a lit one was switched on by a truck. The spawn point
        // at (100, 0, 5) is the origin for the positions the test expects.
        s.objects = json::array(
            {ui("Canvas", true, {ui("warning", true, {ui("upper", false), ui("lower", false)})}),
             {{"name", "point"}, {"position", {100, 0, 5}}},
             {{"name", "trucks"}, {"components", json::array({script})}}});
        r = std::make_unique<Road>(s);
    }
    lvl_9& script() { return *r->h().find("trucks")->get<lvl_9>(); }
    bool lit(const char* child) { return r->h().find(child)->active_self(); }
};

TEST_F(TrucksAndBumps, BumpsFromFiveSecondsInAlternateLanesTrucksFromSevenWithTheirWarning) {
    make(1, 1);
    r->run(4.9f);
    EXPECT_EQ(copies(r->world(), "bump_t"), 0u);
    EXPECT_GT(r->ride().position().x, 20) << "no hold outside the feri race";
    r->run(0.2f);
    std::vector<zl::GameObject*> bumps;
    ASSERT_EQ(copies(r->world(), "bump_t", &bumps), 1u);
    // Measured from the point at x 100 and z 5, the bump lands 40 units further on and 10 deeper,
    // at 140 and 15. The truck below starts 30 units short of the point, at 70.
    EXPECT_FLOAT_EQ(bumps[0]->position().x, 140);
    EXPECT_FLOAT_EQ(bumps[0]->position().y, -0.5f);
    EXPECT_FLOAT_EQ(bumps[0]->z(), 15);
    EXPECT_EQ(bumps[0]->get<zl::SpriteRenderer>()->sorting_layer, "1");

    r->run(1.8f);  // 6.9 s
    EXPECT_EQ(copies(r->world(), "truck_t"), 0u);
    r->run(0.2f);
    std::vector<zl::GameObject*> trucks;
    ASSERT_EQ(copies(r->world(), "truck_t", &trucks), 1u);
    zl::GameObject& t = *trucks[0];
    // The truck appeared at 7 seconds and is looked at about 0.1 second later. At 20 units a
    // second it may already have gone 2 units, so the tolerance is 2.4.
    EXPECT_NEAR(t.position().x, 70, 20 * 0.12f);
    EXPECT_FLOAT_EQ(t.position().y, -0.5f);
    EXPECT_EQ(t.get_in_children<zl::SpriteRenderer>()->sorting_layer, "1");
    EXPECT_TRUE(lit("upper"));
    EXPECT_FALSE(lit("lower"));
    const float x0 = t.position().x;
    r->run(1);
    EXPECT_NEAR(t.position().x - x0, 20, 0.5f) << "from behind at 20 units/s";
    r->run(0.9f);  // 8.9 s
    EXPECT_TRUE(lit("upper"));
    // The lamp stays on for about two seconds after the truck's spawn at 7 seconds, so this step
    // carries the run past its end.
    r->run(0.2f);
    EXPECT_FALSE(lit("upper"));
    EXPECT_FALSE(lit("lower"));

    r->run(0.9f);  // 10 s: the second bump, in the other lane
    // copies() appends, so without this the first bump would be listed twice and bumps[1] would be
    // the old one again.
    bumps.clear();
    ASSERT_EQ(copies(r->world(), "bump_t", &bumps), 2u);
    EXPECT_FLOAT_EQ(bumps[1]->position().y, -2.5f);
    EXPECT_EQ(bumps[1]->get<zl::SpriteRenderer>()->sorting_layer, "3");

    r->run(4);  // 14 s: the second truck, lower lane
    trucks.clear();
    // Trucks come every seven seconds and bumps every five, each kind with its own turn of lanes.
    // This is the second truck, so it takes the lower lane and lights the other lamp.
    ASSERT_EQ(copies(r->world(), "truck_t", &trucks), 2u);
    EXPECT_FLOAT_EQ(trucks[1]->position().y, -2.5f);
    EXPECT_EQ(trucks[1]->get_in_children<zl::SpriteRenderer>()->sorting_layer, "3");
    EXPECT_FALSE(lit("upper"));
    EXPECT_TRUE(lit("lower"));
}

TEST_F(TrucksAndBumps, ASilentTickStillFlipsTheSideOfTheNextBumpAndTruck) {
    make(1 << 30, 1 << 30);  // the routines' own draws stay silent
    // One frame lets the script start up before its spawn methods are called by hand.
    r->step();
    // Ticks: spawn, silent, spawn, silent, silent, spawn.
    const int draws[] = {0, 1, 0, 1, 1, 0};
    std::vector<std::string> bump_lanes, truck_lanes;
    // The side turns on every tick, spawn or not. Counting ticks from 0, even ones belong to layer
    // "1" and odd ones to "3"; the spawns fall on ticks 0, 2 and 5, which gives "1", "1", "3".
    for (int d : draws) {
        script().timer_Spawn = d;
        script().spawn_bumpspeed();
        // Both methods read the same timer_Spawn, so it is set again to give the truck this tick's
        // draw whatever the bump call left there.
        script().timer_Spawn = d;
        script().Spawn_kamion();
    }
    std::vector<zl::GameObject*> bumps, trucks;
    copies(r->world(), "bump_t", &bumps);
    copies(r->world(), "truck_t", &trucks);
    for (auto* b : bumps) bump_lanes.push_back(b->get<zl::SpriteRenderer>()->sorting_layer);
    for (auto* t : trucks)
        truck_lanes.push_back(t->get_in_children<zl::SpriteRenderer>()->sorting_layer);
    // One silent tick between two spawns: the same lane; two: the other lane.
    EXPECT_EQ(bump_lanes, (std::vector<std::string>{"1", "1", "3"}));
    // The same lanes as the bumps, so each kind keeps its own side. If the two calls turned a
    // single shared side, it would be back where it began after every tick and neither list could
    // change lanes.
    EXPECT_EQ(truck_lanes, (std::vector<std::string>{"1", "1", "3"}));
}

// --- the passenger and the carried box ---

std::unique_ptr<Road> cargo_road(const char* script, int motor) {
    RoadSetup s;
    s.controller = story_controller();
    s.motor = motor;
    // The passenger has its animator on the root and its sprite on a child, unlike the box, whose
    // sprite is on the root. The template's position of (0.4, 0.6) is its offset from the ride at
    // the spawn.
    s.templates["figure_t"] = {
        {"name", "figure_t"},
        {"position", {0.4, 0.6}},
        {"components", json::array({{{"type", "Animator"}, {"controller", "rider_anim"}}})},
        {"children", json::array({{{"name", "look"},
                                   {"components", json::array({{{"type", "SpriteRenderer"}}})}}})}};
    s.templates["box_t"] = {{"name", "box_t"},
                            {"position", {0.4, 0.6}},
                            {"components", json::array({{{"type", "SpriteRenderer"}}})}};
    json b = {{"type", script}};
    // The two scripts name their template field differently, so key and template have to be picked
    // together.
    b[std::string(script) == "lvl2" ? "enginer" : "box"] =
        std::string(script) == "lvl2" ? "figure_t" : "box_t";
    // The script goes on the manager's object, which is where the tests look it up under the name
    // GameManager.
    s.gm_components = json::array({b});
    return std::make_unique<Road>(s);
}

TEST(RideCargo, PlacedOnTheFirstChildScaledAndShiftedForTheSavedMotorbike) {
    // Spawned 0.4, 0.6 from the ride; the table then scales and shifts it.
    struct Row {
        const char* script;
        int motor;
        zl::Vec2 scale, shift;
    } rows[] = {
        {"lvl2", 7, {-2.6f, 2.6f}, {-1, 1.2f}},
        {"lvl2", 0, {2, 2}, {-1.1f, 0}},
        {"lvl2", 6, {-2, 2}, {-0.9f, 0.5f}},
        {"lvl_3", 0, {1.5f, 1.5f}, {-1.4f, 0.2f}},
        {"lvl_3", 9, {1.9f, 1.9f}, {-1.9f, 1.2f}},
        {"lvl_3", 8, {-2, 2}, {-0.9f, 0}},
        {"lvl2", 12, {1, 1}, {0, 0}},  // no such motorbike: left as spawned
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.script) + " motor " + std::to_string(row.motor));
        // The motorbike is part of the setup, so each row needs a road of its own.
        auto r = cargo_road(row.script, row.motor);
        const zl::Vec2 ride_at = r->ride().position();
        r->step();
        zl::GameObject* o = std::string(row.script) == "lvl2"
                                ? r->h().find("GameManager")->get<lvl2>()->instane.get()
                                : r->h().find("GameManager")->get<lvl_3>()->instane.get();
        ASSERT_NE(o, nullptr);
        // Hanging on the ride's first child makes the cargo follow that child's movement and not
        // just the root's.
        EXPECT_EQ(o->parent(), r->ride().child(0));
        EXPECT_NEAR(o->local_scale().x, row.scale.x, 1e-5);
        EXPECT_NEAR(o->local_scale().y, row.scale.y, 1e-5);
        // The ride may have moved on in the frame; the shift is from where it was spawned.
        const zl::Vec2 from_ride = o->position() - r->ride().position();
        // For lvl2 on motorbike 7 this is 0.4 - 1 = -0.6 across and 0.6 + 1.2 = 1.8 up. For
        // motorbike 12, which has no row in the script's table, the spawn offset of 0.4 and 0.6
        // remains.
        EXPECT_NEAR(from_ride.x, 0.4f + row.shift.x, 1e-4);
        EXPECT_NEAR(from_ride.y, 0.6f + row.shift.y, 1e-4);
        EXPECT_FLOAT_EQ(o->z(), 0);
        (void)ride_at;
    }
}

TEST(RideCargo, ThePassengerLeansWithTheWheelieFallsOnceAndKeepsToTheRidersLane) {
    auto r = cargo_road("lvl2", 0);
    r->step();
    auto& s = *r->h().find("GameManager")->get<lvl2>();
    zl::GameObject& fig = *s.instane.get();
    auto& anim = *fig.get<zl::Animator>();
    // The press only changes the rider; the script copies that to the passenger's "statetak" on
    // the next frame, hence a step after both the press and the release.
    r->p().btn_click_tak1();
    r->step();
    EXPECT_TRUE(anim.get_bool("statetak"));
    r->p().btn_relise_tak1();
    r->step();
    EXPECT_FALSE(anim.get_bool("statetak"));

    r->swipe(40);
    r->step();
    EXPECT_EQ(fig.get_in_children<zl::SpriteRenderer>()->sorting_layer, r->ride_layer());
    // Pins the lane itself. Without it the comparison above would also hold if the swipe had moved
    // neither of them.
    EXPECT_EQ(r->ride_layer(), "3");

    r->p().isfall = true;
    r->step();
    EXPECT_TRUE(anim.is_trigger_set("fall"));
    EXPECT_TRUE(s.isfall_enginer);
    // isfall stays true from here on. Clearing the trigger by hand and running five more frames
    // shows that isfall_enginer keeps the script from setting it again.
    anim.reset_trigger("fall");
    r->step(5);
    EXPECT_FALSE(anim.is_trigger_set("fall")) << "the fall plays once";
}

TEST(RideCargo, TheBoxKeepsToTheRidersLane) {
    auto r = cargo_road("lvl_3", 3);
    r->step();
    zl::GameObject& box = *r->h().find("GameManager")->get<lvl_3>()->instane.get();
    // Puts the box on a layer that is not the rider's, so the final match must come from the
    // script writing it anew after the swipes. Two swipes of 40 reach layer "2", where one reached
    // "3".
    box.get<zl::SpriteRenderer>()->sorting_layer = "Default";
    r->swipe(40);
    r->swipe(40);
    r->step();
    EXPECT_EQ(r->ride_layer(), "2");
    EXPECT_EQ(box.get<zl::SpriteRenderer>()->sorting_layer, "2");
}

}  // namespace
