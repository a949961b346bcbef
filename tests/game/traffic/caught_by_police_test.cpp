// The three chasers that catch the rider, side by side: the motor police, the police car in
// traffic and the gangster end the ride through one catch, each with its own way of showing it.
// The catch picture "bg_fall" sits in a panel that game-over does not show, and the victory panel
// can be shown by its own flag under a hidden parent: the two places where the chasers look
// differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/anim/animation_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/Gangester.hpp"
#include "game/traffic/motorpolice.hpp"
#include "game/traffic/vvv.hpp"

using namespace zl;
using json = nlohmann::json;

namespace {

// Puts a rider on a small in-memory road, spawns one chaser behind it and checks the state left
// after the catch. CatchRoad builds the whole world in its constructor: tags, animator controller
// and templates first, then the scene, which is loaded and stepped once. The tests then spawn an
// entry of kCatchers and step until the rider falls or a fixed number of frames has passed.
// Results are read from the chaser's and rider's fields, the panels' flags and the recorder of
// played sounds.
constexpr Vec2 kRiderAt{100, -2.5f};  // lane "3"

// `active` sets only the object's own flag. A panel made with true under a hidden parent, as
// "bg_fall" is under "caught", stays off screen although its own flag says shown.
json panel(const char* name, bool active, json children = json::array()) {
    return {{"name", name},
            {"active", active},
            {"components", {{{"type", "Image"}}}},
            {"children", children}};
}

// Starts silent, so a siren is heard only once something plays it.
json siren() {
    return {{"type", "AudioSource"}, {"clip", "siren"}, {"loop", true}, {"play_on_awake", false}};
}

// `tpl` must match a template name registered by CatchRoad, since spawn() looks it up by that
// name.
struct Catcher {
    const char* name;
    const char* tpl;
    bool follows = false;  // a police car in traffic: set chasing when spawned
};

// The order matters: the first test pairs these entries with its expectations by index.
const Catcher kCatchers[] = {
    {"motor police", "motor_unit"}, {"police car", "cruiser", true}, {"gangster", "gangster"}};

// A fresh road for each case: a catch ends the ride for good.
struct CatchRoad {
    testkit::Harness h{{}};

    CatchRoad() {
        zulan::register_game_types(Registry::global());
        auto& st = h.content().settings();
        for (const char* t : {"Player", "MainCamera"}) st.tags.push_back(t);
        // The fall parameter must exist for the gangster's trigger to be observable. "ride" is the
        // only state and has no transitions, so none can use the trigger up before the test reads
        // it.
        EXPECT_TRUE(h.world().system<AnimationSystem>()->controllers().add(
            "rider_anim", {{"format", 1},
                           {"parameters", {{{"name", "fall"}, {"type", "trigger"}}}},
                           {"default_state", "ride"},
                           {"states", {{{"name", "ride"}}}}}));
        // Drawn on layer "2" while the rider's body is on "3", so chaser and rider start on
        // different sorting layers.
        json body = {{"name", "body"},
                     {"components", {{{"type", "SpriteRenderer"}, {"sorting_layer", "2"}}}}};
        h.content().add_template(
            "motor_unit",
            {{"name", "motor_unit"},
             {"components",
              {{{"type", "motorpolice"}, {"speed", 20}, {"sprit", "caught_by_police"}}, siren()}},
             {"children", {body}}});
        h.content().add_template(
            "cruiser", {{"name", "cruiser"},
                        {"components", {{{"type", "vvv"}, {"sprit", "caught_by_police"}}, siren()}},
                        {"children", {body}}});
        // Has neither a `sprit` nor a siren, unlike the two police templates.
        h.content().add_template("gangster",
                                 {{"name", "gangster"},
                                  {"components", {{{"type", "Gangester"}, {"speed", 20}}}},
                                  {"children", {body}}});
        // The clips carry the "v_" prefix that voice_lines() searches for, so whichever of the
        // three is picked gets counted.
        json dialogs = json::array();
        for (const char* n : {"tackpolice1", "tackpolice2", "tackpolice3"})
            dialogs.push_back({{"name", n}, {"clip", std::string("v_") + n}});
        // The manager and the rider are disabled, so their own updates neither move the rider nor
        // change the panels during a chase. The radio plays from the start so that a catch has
        // something to silence. "bg_fall" and "victory" each sit under a hidden parent, away from
        // "gameover".
        json objects = {
            {{"name", "Main Camera"},
             {"tag", "MainCamera"},
             {"position", {kRiderAt.x, kRiderAt.y}},
             {"components", {{{"type", "Camera"}, {"orthographic_size", 5}}}}},
            {{"name", "sound_manager"},
             {"components", {{{"type", "sound_manager"}, {"dialogs", dialogs}}}}},
            {{"name", "radio"},
             {"components",
              {{{"type", "AudioSource"},
                {"clip", "song"},
                {"loop", true},
                {"play_on_awake", true}}}}},
            {{"name", "GameManager"},
             {"components",
              {{{"type", "Gamemanager"},
                {"enabled", false},
                {"victory_panel", "Canvas/results/victory"},
                {"panel_gameOver", "Canvas/gameover"},
                {"panel_move", "Canvas/move"}}}}},
            {{"name", "Canvas"},
             {"children",
              {panel("bg_W", true), panel("bg_G", true), panel("gameover", false),
               panel("move", true), panel("caught", false, json::array({panel("bg_fall", true)})),
               panel("results", false, json::array({panel("victory", false)}))}}},
            {{"name", "rider"},
             {"tag", "Player"},
             {"position", {kRiderAt.x, kRiderAt.y}},
             {"components",
              {{{"type", "player"}, {"enabled", false}, {"Max_Speed", 12}},
               {{"type", "Animator"}, {"controller", "rider_anim"}},
               {{"type", "BoxCollider"}, {"is_trigger", true}}}},
             {"children",
              {{{"name", "body"},
                {"components", {{{"type", "SpriteRenderer"}, {"sorting_layer", "3"}}}}}}}},
        };
        h.content().add_scene("road", {{"format", 1}, {"objects", objects}});
        log::set_quiet(true);  // the level manager and the rider miss their HUD here
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(h.load("road"));
        h.step();
        // Drops the sounds of loading and the first step, so later counts cover only the chase.
        h.world().recorder().clear();
    }
    // Also runs when an ASSERT leaves a test early, so the quiet setting does not leak into later
    // tests.
    ~CatchRoad() { log::set_quiet(false); }

    GameObject& rider() { return *h.world().find_with_tag("Player"); }
    zulan::player& rider_b() { return *rider().get<zulan::player>(); }
    // Searches hidden objects too: "gameover", "caught" and "results" start inactive, and a search
    // of shown objects would miss them.
    GameObject& obj(const char* name) { return *h.world().find_including_inactive(name); }
    int voice_lines() {
        auto& s = h.world().recorder().sounds;
        // rfind with position 0 tests for a prefix: "v_tackpolice2" counts, "siren" does not.
        return int(std::count_if(s.begin(), s.end(),
                                 [](auto& r) { return r.clip.rfind("v_tackpolice", 0) == 0; }));
    }
    // Places the chaser `behind` units to the left at the rider's height: 3 gives x 97. The
    // following flag is set before the next step, so the police car chases from its first update.
    GameObject& spawn(const Catcher& c, float behind) {
        GameObject* o = h.world().spawn(c.tpl, {kRiderAt.x - behind, kRiderAt.y});
        EXPECT_NE(o, nullptr) << c.tpl;
        if (c.follows) o->get<zulan::vvv>()->followplayer = true;
        return *o;
    }
    // Expects an object with one of the three chaser behaviours; one with neither police type is
    // taken to be a gangster.
    static bool finished(GameObject& o) {
        if (auto* m = o.get<zulan::motorpolice>()) return m->isfinished;
        if (auto* v = o.get<zulan::vvv>()) return v->isfinished;
        return o.get<zulan::Gangester>()->isfinished;
    }
};

TEST(CaughtByPolice, EachChaserEndsTheRideItsOwnWay) {
    struct Case {
        Catcher who;
        const char* picture;  // in "bg_fall", which sits in a panel game-over does not show
        int voice_lines;
        bool fall_trigger;
    };
    const Case cases[] = {
        {kCatchers[0], "caught_by_police", 1, false},  // looks among hidden objects too
        {kCatchers[1], "", 1, false},                  // looks among shown objects only
        {kCatchers[2], "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who.name);
        CatchRoad r;
        ASSERT_TRUE(r.obj("radio").get<AudioSource>()->is_playing());
        GameObject& chaser = r.spawn(c.who, 3);
        // The rider stands still, so 120 frames, or 2 s, are ample: a motor unit on screen makes
        // 12 / 1.5 = 8 units a second and covers the 3 units in under 0.4 s.
        ASSERT_TRUE(r.h.step_until([&] { return r.rider_b().isfall; }, 120));

        EXPECT_TRUE(CatchRoad::finished(chaser));
        EXPECT_TRUE(r.obj("gameover").active_self());
        EXPECT_FALSE(r.obj("move").active_self());
        // The panel around the picture stays hidden even when its sprite was set, so the picture
        // check reads data, not what is on screen.
        EXPECT_FALSE(r.obj("caught").active_self());
        EXPECT_EQ(r.obj("bg_fall").get<Image>()->sprite, c.picture);
        EXPECT_EQ(r.voice_lines(), c.voice_lines);
        EXPECT_FALSE(r.obj("radio").get<AudioSource>()->is_playing());
        EXPECT_EQ(r.rider().get<Animator>()->is_trigger_set("fall"), c.fall_trigger);

        // Caught once: the rider up again, the chaser beside it, nothing more happens.
        r.rider_b().isfall = false;
        // Undoes the visible results by hand but leaves the chaser's isfinished set. That flag is
        // what must hold back a second catch during the next 30 frames.
        r.obj("gameover").set_active(false);
        r.h.step(30);
        EXPECT_FALSE(r.rider_b().isfall);
        EXPECT_FALSE(r.obj("gameover").active_self());
        EXPECT_EQ(r.voice_lines(), c.voice_lines);
    }
}

TEST(CaughtByPolice, AVictoryPanelShownUnderAHiddenParentStopsOnlyThePoliceCarInTraffic) {
    for (const Catcher& who : kCatchers) {
        SCOPED_TRACE(who.name);
        CatchRoad r;
        r.obj("victory").set_active(true);  // its own flag; "results" above it stays hidden
        // Half a unit away, so a chaser that is free to catch does so well within the 30 frames.
        GameObject& chaser = r.spawn(who, 0.5f);
        r.h.step(30);
        // Only the police car has `follows` set, and it is the one that heeds the panel's own
        // flag. The other two still catch, as the panel is not really on screen.
        const bool caught = !who.follows;
        EXPECT_EQ(CatchRoad::finished(chaser), caught);
        EXPECT_EQ(r.rider_b().isfall, caught);
        EXPECT_EQ(r.obj("gameover").active_self(), caught);
    }
}

}  // namespace
