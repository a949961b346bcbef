// The story level manager on a small in-memory level: a ride spawned from the saved "motor",
// the display bars, the panels, a sound manager whose effects are named after their clips, and
// a camera. Every scene of the build list is this level, so a test can play it at any index.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/animation_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/platform/device.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/text/digits.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/CoinV.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/camera_Fallow.hpp"
#include "game/ride/motor_manager.hpp"
#include "game/ride/player.hpp"
#include "game/ride/sound_manager.hpp"

using namespace zl;
using zulan::Gamemanager;

namespace {

// One frame's length, the unit for the tolerances and the small first-frame amounts below. The
// step counts in the tests read against it as well: 60 steps make one second.
constexpr float kFrame = 1.0f / 60.0f;

// Builds one object of the level file. The wrappers below fill in its components and its active
// flag, so the canvas can be written as a nested tree.
json ui(const std::string& name, json components, bool active = true,
        json children = json::array()) {
    return {{"name", name}, {"active", active}, {"components", components}, {"children", children}};
}
// A bar: "filled" is set so that fill_amount can stand for a level between 0 and 1. The default is
// a full bar, which suits fuel and the countdown; the target bar must be given 0.
json image(const std::string& name, float fill = 1, json children = json::array()) {
    return ui(name, {{{"type", "Image"}, {"filled", true}, {"fill_amount", fill}}}, true, children);
}
json text(const std::string& name) {
    return ui(name, {{{"type", "Text"}}});
}
// A bare container that starts hidden unless told otherwise. The children come before the active
// flag here, the reverse of ui(), so a panel that starts shown has to pass an empty array first.
json panel(const std::string& name, json children = json::array(), bool active = false) {
    return ui(name, json::array(), active, children);
}
// Gives a component, not an object: callers push it into the "components" of something already
// built, as with t_tak and txt_coinV.
json rect(json pos, json size) {
    return {{"type", "RectTransform"}, {"anchored_position", pos}, {"size_delta", size}};
}
// Name and clip are the same string, so a test can look for a recorded clip by the effect's name.
json effect(const std::string& name) {
    return {{"name", name}, {"clip", name}};
}

// A ride: the rider on a trigger box, with an outfit sprite on a child.
json ride(const std::string& name) {
    // The numbers are chosen for easy sums. Speed 6 against the level's mount_target of 60 fills a
    // tenth of the target bar per second, and Petrol_use 10 drains a tenth of the tank per second.
    // The resolver starts on label B, which the outfit test expects to see again for the saved
    // values 5 and -1.
    return {{"name", name},
            {"tag", "Player"},
            {"components",
             {{{"type", "player"}, {"normal_speed", 6}, {"Petrol_use", 10}},
              {{"type", "BoxCollider"}, {"size", {1, 1}}}}},
            {"children",
             {{{"name", "body"},
               {"components",
                {{{"type", "SpriteRenderer"}},
                 {{"type", "SpriteResolver"}, {"category", "body"}, {"label", "B"}}}}}}}};
}

// `offers`: more fields of the level manager (the level file's gift, rating and extra panels).
json level_scene(bool boss, const json& offers = json::object()) {
    json sounds = json::array();
    for (const char* s : {"victory", "failure", "bar_skill", "beeb", "beeb_donkey", "beeb_dino",
                          "beeb_goat", "zulan_shotormorgh", "coin"})
        sounds.push_back(effect(s));
    // Values that begin with "Canvas/" are paths into the tree built further down, so renaming or
    // moving a panel there means changing it here too. The plain names such as "moee_fx" and
    // "coin_v" are templates that SetUp adds to the content.
    json gm = {{"type", "Gamemanager"},
               {"Fait_boss", boss},
               {"mount_target", 60},
               {"effect_moee", "moee_fx"},
               {"turbo_trile", "trail_fx"},
               {"effectfall", "fall_fx"},
               {"CoinV", "coin_v"},
               {"panel_move", "Canvas/panel_move"},
               {"Panel_bar", "Canvas/Panel_bar"},
               {"Level_up", "Canvas/victory_panel/Level_up"},
               {"victory_panel", "Canvas/victory_panel"},
               {"panel_gameOver", "Canvas/panel_gameOver"},
               {"panel_Failure", "Canvas/panel_Failure"},
               {"Panel_ADS", "Canvas/Panel_ADS"},
               {"txt_victory",
                {"Canvas/victory_panel/t_lvl", "Canvas/victory_panel/t_run",
                 "Canvas/victory_panel/t_tak"}},
               {"moeetxt", "Canvas/moeetxt"},
               {"panel_Gift", "Canvas/panel_Gift"},
               {"panel_star", "Canvas/panel_star"},
               {"Panel_tapsell", "Canvas/Panel_tapsell"}};
    // Merges the offers over the defaults: a key present in both takes the offer's value, and an
    // empty object changes nothing. It has to happen before gm is copied into the object list
    // below.
    gm.update(offers);
    // The saved "motor" number picks from this list, so the order matters: 1 gives ride_1. The
    // names must match the templates added in SetUp.
    json mm = {{"type", "motor_manager"},
               {"motors", {"ride_0", "ride_1", "ride_2"}},
               {"postion_spawnmotor", {2, -1.5}}};
    // The wheelie label carries both a plain position and a RectTransform because two kinds of
    // victory coin are measured against it: the bare coin by position(), the coin drawn on the
    // panel by anchored_position.
    json tak = text("t_tak");
    tak["position"] = {5, 3};
    tak["components"].push_back(rect({-190, 0}, {260, 70}));
    // Wired to btn_Ads through the level data, so a click in a test takes the same path as a tap,
    // including the button's interactable check. The white tint is what the look must return to
    // once the price can be paid.
    json continue_button = ui(
        "btn_continue",
        {{{"type", "Image"}, {"color", "#FFFFFF"}},
         {{"type", "Button"},
          {"on_click",
           {{{"target", "GameManager"}, {"component", "Gamemanager"}, {"handler", "btn_Ads"}}}}}});
    // The counter sits at y 243, well above the wheelie label at y 0. The coin flight test uses
    // that gap to tell that a coin is climbing halfway through its flight.
    json coin_counter = text("txt_coinV");
    coin_counter["components"].push_back(rect({-240, 243}, {170, 70}));
    // bar_target starts empty because a full one ends the ride on the next frame. panel_move and
    // Panel_bar are passed as active, since they belong to the ride and are hidden at its end; the
    // other panels start hidden and are opened by the level manager.
    json canvas = {
        {"name", "Canvas"},
        {"children",
         {text("txt_coin"), image("bar_target", 0), image("bar_petrol"), image("flashmeter"),
          ui("petrol_warning (1)",
             {{{"type", "Image"}}, {{"type", "Animator"}, {"controller", "warning"}}}),
          panel("panel_move", json::array(), true), panel("Panel_bar", json::array(), true),
          panel("victory_panel", {image("bar_skill"), panel("Level_up"), text("t_lvl"),
                                  text("t_run"), tak, coin_counter}),
          panel("panel_gameOver"), panel("panel_Failure"),
          panel("Panel_ADS", {image("bar_ads"), continue_button}), panel("moeetxt"),
          panel("panel_Gift"), panel("panel_star"), panel("Panel_tapsell")}}};
    json objects = {
        {{"name", "sounds"}, {"components", {{{"type", "sound_manager"}, {"sounds", sounds}}}}},
        canvas,
        {{"name", "Main Camera"}, {"components", {{{"type", "camera_Fallow"}}}}},
        {{"name", "GameManager"}, {"components", {gm, mm}}}};
    // The rival stands still at x = 100, which gives the boss tests their three cases: 99 is
    // behind, 100 is level and 101 is ahead.
    if (boss) objects.push_back({{"name", "rival"}, {"tag", "Enemy"}, {"position", {100, -1.5}}});
    return {{"format", 1}, {"objects", objects}};
}

// The harness is a member, so each test builds its own. The global registry and the log's quiet
// flag live outside it and carry over from one test to the next; TearDown resets the flag.
struct LevelManager : ::testing::Test {
    testkit::Harness h{{}};

    // Registers what the level file refers to by name (types, tags, templates and the animator
    // controller). It has to run before a scene is loaded; the scenes themselves are left to
    // build_list() so that a test can choose their number and offers.
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        auto& tags = h.content().settings().tags;
        tags.push_back("Player");
        tags.push_back("Enemy");
        for (int i = 0; i < 3; ++i)
            h.content().add_template("ride_" + std::to_string(i), ride("r"));
        for (const char* fx : {"moee_fx", "trail_fx", "fall_fx"})
            h.content().add_template(fx, {{"name", fx}});
        // The plain coin has no RectTransform, so the coins stay in the world without a parent.
        // Tests about coins on the panel add another template under the same name before they
        // play.
        h.content().add_template("coin_v",
                                 {{"name", "coin_v"}, {"components", {{{"type", "CoinV"}}}}});
        // The fuel warning needs a controller with the bool "idle", the flag the fuel test reads
        // back. ASSERT stops the test here if the controller is refused, before a level uses it.
        ASSERT_TRUE(h.world().system<AnimationSystem>()->controllers().add(
            "warning",
            {{"parameters", {{{"name", "idle"}, {"type", "bool"}}}},
             {"states",
              {{{"name", "blink"}, {"clip", {{"frames", {"w"}}, {"frame_duration", 0.1}}}}}}}));
    }
    // Some tests silence the log and do not turn it back on themselves. Doing it here also covers
    // a test that stops early at a failed ASSERT.
    void TearDown() override { log::set_quiet(false); }

    // Build indices 0..count-1 all hold the level; index 0 is named "menu". offers[i]: what the
    // level at build index i offers after a victory (level manager fields).
    void build_list(int count = 28, bool boss = false, const std::map<int, json>& offers = {}) {
        // The build index is the order of adding, so the loop has to run upward from 0. A level
        // with no entry in the offers gets an empty object and so keeps the default fields.
        for (int i = 0; i < count; ++i) {
            auto o = offers.find(i);
            h.content().add_scene(
                i == 0 ? "menu" : "level" + std::to_string(i),
                level_scene(boss, o == offers.end() ? json::object() : o->second));
        }
    }
    // Plays the level at a build index; the first frame runs start().
    Gamemanager& play(int index = 3, bool boss = false) {
        // Builds the default list only when the test has made none. The boss argument is therefore
        // ignored once a list exists, which is why the boss tests call build_list(4, true) first
        // and then plain play(3).
        if (h.content().build_list().empty()) build_list(28, boss);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a reference.
        EXPECT_TRUE(h.load(index));
        // The rider's own riding (speed drift, needle, lane glide) is left out: these tests set
        // its fields by hand and check what the level manager makes of them.
        if (gm().player) rider().set_enabled(false);
        // This frame already counts: it uses 1/600 of the tank and fills 1/600 of the target bar
        // at speed 6. Tests that need exact numbers allow for it or set the bar again.
        h.step();
        // The reference belongs to the scene just loaded. After a reload or a change of scene it
        // must not be used; call gm() again instead.
        return gm();
    }
    // Looks the object up by name on each call, so it follows the current scene. It dereferences
    // the result straight away and needs a scene that holds a GameManager.
    Gamemanager& gm() { return *h.find("GameManager")->get<Gamemanager>(); }
    // Needs a spawned ride. The test without a template checks gm().player itself and stays away
    // from this.
    zulan::player& rider() { return *gm().player; }
    Image& img(const char* name) { return *h.find(name)->get<Image>(); }
    // Asks for the whole chain of parents, so a child such as Level_up counts as shown only while
    // victory_panel is open too.
    bool shown(const char* name) { return h.find(name)->active_in_hierarchy(); }
    ProgressStore& store() { return h.store(); }
    // Sounds are heard through the scene's sound manager once it has made its sources.
    bool sounds_ready() {
        auto* sm = h.world().find_first<zulan::sound_manager>();
        return sm && !sm->sounds.empty() && sm->sounds[0].source;
    }
    // Counts over everything recorded since the recorder was last cleared, so 1 also means that
    // the effect was not repeated in later frames. The ASSERT leaves this helper, not the calling
    // test.
    void expect_played(const std::string& clip, int times) {
        ASSERT_TRUE(sounds_ready()) << "the sound manager made no sources";
        int n = 0;
        for (auto& s : h.world().recorder().sounds) n += s.clip == clip;
        EXPECT_EQ(n, times) << clip;
    }
    // Fills the target bar and plays the victory through its 3 s skill phase.
    void win() {
        // Ends with the skill phase finished, when the texts, gift and panels have been settled.
        // The limit of 400 frames is 6.7 s, about twice what the phase takes. A failed ASSERT
        // returns from this helper only, so the calling test still runs on.
        img("bar_target").fill_amount = 1;
        ASSERT_TRUE(h.step_until([&] { return gm().bar_Skiil_manag; }, 400));
    }
    // A wheelie of the first button from x = from to x = to, within one frame.
    void wheelie(float from, float to, bool release = true) {
        // No frame is stepped between press and release, so the distance is exactly the one given
        // and no fuel or target progress is added. With release = false the wheelie stays held,
        // and the victory has to close it.
        rider().object().set_position({from, -1.5f});
        gm().btn_click_tak1();
        rider().object().set_position({to, -1.5f});
        if (release) gm().btn_relise_tak1();
    }
    // The wheelie test pairs coin k of this list with a delay of k eighths of a second, so it
    // relies on the coins being found in the order they were made.
    std::vector<GameObject*> victory_coins() {
        std::vector<GameObject*> out;
        for (auto* c : h.world().find_all<zulan::CoinV>()) out.push_back(&c->object());
        return out;
    }
};

TEST_F(LevelManager, SetUpFindsTheDisplayShowsTheCoinsAndRaisesTheStoryLevel) {
    store().set_int("coin", 321);
    store().set_int("level", 1);
    build_list();
    // Loads directly instead of through play(), which would step a frame at once. The coin text is
    // checked before that frame and the story level on both sides of it.
    ASSERT_TRUE(h.load(5));
    // A value other than the expected 60, so the later check shows that the level's start sets it.
    h.world().time().target_frame_rate = 30;
    EXPECT_EQ(h.find("txt_coin")->get<Text>()->text, persian_digits("321"))
        << "shown when the object is created";
    EXPECT_EQ(store().get_int("level"), 1) << "raised when the behaviour starts, not before";
    h.step();
    EXPECT_EQ(store().get_int("level"), 3);
    EXPECT_EQ(h.world().time().target_frame_rate, 60);
    Gamemanager& g = gm();
    EXPECT_EQ(g.bar_target.get(), &img("bar_target"));
    EXPECT_EQ(g.bar_petrol.get(), &img("bar_petrol"));
    EXPECT_EQ(g.flash_meter.get(), &img("flashmeter"));
    EXPECT_EQ(g.petrol_warning.get(), &img("petrol_warning (1)"));
    ASSERT_TRUE(g.player);
    EXPECT_EQ(g.player->object().tag, "Player");

    // Replaying an earlier level never lowers it.
    store().set_int("level", 7);
    g.btn_againe();
    // Lets the reload happen and the new level manager start. The reference g belongs to the old
    // scene by now, so only the store is read afterwards.
    h.step(2);
    EXPECT_EQ(store().get_int("level"), 7);
}

TEST_F(LevelManager, SpawnsTheSavedRideAtItsPlace) {
    build_list(4);
    struct Case {
        int motor;  // -1: absent
        const char* tpl;
    };
    // The absent case has to come first: the store is shared by the three rounds and nothing
    // removes "motor" once it is written.
    for (Case c : {Case{-1, "ride_0"}, Case{1, "ride_1"}, Case{2, "ride_2"}}) {
        SCOPED_TRACE(c.motor);
        if (c.motor >= 0) store().set_int("motor", c.motor);
        play(3);
        auto rides = h.world().find_all_with_tag("Player");
        ASSERT_EQ(rides.size(), 1u);
        // Compares the template and not the object's name, since the three templates all name
        // their ride "r".
        EXPECT_EQ(rides[0]->template_name, c.tpl);
        EXPECT_EQ(rides[0]->parent(), nullptr);
        EXPECT_FLOAT_EQ(rides[0]->position().x, 2);
        EXPECT_FLOAT_EQ(rides[0]->position().y, -1.5f);
        EXPECT_FLOAT_EQ(rides[0]->rotation(), 0);
        EXPECT_EQ(h.find("GameManager")->get<zulan::motor_manager>()->index_motor,
                  std::max(c.motor, 0));
        EXPECT_EQ(gm().player.get(), rides[0]->get<zulan::player>());
    }
}

TEST_F(LevelManager, ARideWithoutATemplateIsLoggedAndTheLevelStillRuns) {
    // Keeps the expected error out of the test output. Quiet logging still counts, as the
    // comparison with the earlier count below depends on it.
    log::set_quiet(true);
    store().set_int("motor", 7);  // a ride this level lists no template for
    const int errors = log::count(log::Level::Error);
    Gamemanager& g = play(3);
    EXPECT_GT(log::count(log::Level::Error), errors);
    EXPECT_TRUE(h.world().find_all_with_tag("Player").empty());
    EXPECT_FALSE(g.player);
    // With a rider this would win on the next frame, so the hidden victory panel shows that the
    // end check is not reached.
    img("bar_target").fill_amount = 1;
    h.step(5);  // no rider: the frame step does nothing
    EXPECT_FALSE(shown("victory_panel"));
}

TEST_F(LevelManager, TheSavedOutfitRelabelsEveryResolverInItsOwnCategory) {
    build_list(4);
    // One resolver on the ride, one elsewhere in the scene: both are dressed.
    struct Case {
        int cloths;  // -1000: absent
        const char* label;
    };
    // Saved outfits count from 0 as A, so 3 gives D and 4 gives E; an absent value dresses like 0.
    // For 5 and -1 the ride's own label B remains. Because -1 is a tested value, "absent" needs
    // the marker -1000.
    for (Case c : {Case{-1000, "A"}, Case{0, "A"}, Case{3, "D"}, Case{4, "E"}, Case{5, "B"},
                   Case{-1, "B"}}) {
        SCOPED_TRACE(c.cloths);
        if (c.cloths == -1000)
            store().remove("cloths");
        else
            store().set_int("cloths", c.cloths);
        play(3);
        auto* body = h.world().find_with_tag("Player")->find_child("body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->get<SpriteResolver>()->label, c.label);
        EXPECT_EQ(body->get<SpriteResolver>()->category, "body");
        // The sprite's name is category and label joined by an underscore, for example body_D, so
        // this shows that the renderer was refreshed and not just the label changed.
        EXPECT_EQ(body->get<SpriteRenderer>()->sprite, std::string("body_") + c.label);
        EXPECT_EQ(h.find("GameManager")->get<zulan::motor_manager>()->re.size(), 1u);
    }
}

TEST_F(LevelManager, FuelDrainsOverPetrolUseAndColoursTheBarAndTheWarning) {
    Gamemanager& g = play();
    Image& bar = img("bar_petrol");
    auto* warning = h.find("petrol_warning (1)")->get<Animator>();
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    // Turned on by hand so that the false expected below means it was cleared, not that it had
    // never been set.
    warning->set_bool("idle", true);
    // Petrol_use is 10 s: the bar loses a tenth per second.
    h.step(120);  // 2 s
    // 121 frames have run, counting the one in play(): 1 - 121/600 = 0.7983, which is 0.8 less one
    // frame's use.
    EXPECT_NEAR(bar.fill_amount, 0.8f - kFrame / 10, 1e-3);
    EXPECT_EQ(bar.color, green);
    EXPECT_FALSE(warning->get_bool("idle")) << "cleared while the tank is half full or more";
    h.step(240);  // 6 s: below half, red, the warning not yet on
    EXPECT_NEAR(bar.fill_amount, 0.4f, 2e-3);
    EXPECT_EQ(bar.color, red);
    EXPECT_FALSE(warning->get_bool("idle"));
    h.step(90);  // 7.5 s
    // After 451 frames the bar is at about 0.25. With the check at 0.4 above, this brackets the
    // warning: red comes first, and the blinking joins somewhere between the two.
    EXPECT_EQ(bar.color, red);
    EXPECT_TRUE(warning->get_bool("idle"));
    EXPECT_FALSE(g.empty_fule);
    // About 150 frames of fuel are left here, so 200 leaves room while still failing if the tank
    // drains too slowly.
    ASSERT_TRUE(h.step_until([&] { return g.empty_fule; }, 200));
    EXPECT_EQ(bar.fill_amount, 0);
    EXPECT_NEAR(h.world().time().scene_time, 10, 0.05);

    // A pickup fills the tank.
    g.Increacer_Petrol();
    EXPECT_EQ(bar.fill_amount, 1);
}

TEST_F(LevelManager, OutOfFuelOpensTheContinueAndReloadsTheLevelAfterFiveSeconds) {
    Gamemanager& g = play();
    img("bar_target").fill_amount = 0.5f;
    // Sets the flag directly to reach the offer without ten seconds of driving. The level manager
    // opens the panel and stops the rider on its next frame.
    g.empty_fule = true;
    h.step();
    EXPECT_TRUE(shown("Panel_ADS"));
    EXPECT_FALSE(rider().enabled()) << "the rider stops and takes no input";
    Image& ads = img("bar_ads");
    // The countdown bar runs from 1 to 0 in 5 s, so one frame takes 1/300 and leaves 0.9967.
    EXPECT_NEAR(ads.fill_amount, 1 - kFrame / 5, 1e-5);
    EXPECT_FLOAT_EQ(img("bar_target").fill_amount, 0.5f) << "the target bar waits";

    log::set_quiet(true);
    store().set_int("coin", 199);
    g.btn_Ads();  // too poor: nothing happens
    EXPECT_EQ(store().get_int("coin"), 199);
    EXPECT_TRUE(g.empty_fule);
    EXPECT_TRUE(shown("Panel_ADS"));

    // The reloaded level has a GameManager of the same name, so a lookup could not tell the two
    // apart. The Ref turns false when the old object is destroyed.
    Ref<GameObject> old = h.find("GameManager")->ref();
    h.step(280);  // 4.7 s into the countdown
    EXPECT_TRUE(old);
    EXPECT_FLOAT_EQ(img("bar_target").fill_amount, 0.5f);
    // Slowed so that the check below can see the reload put the scale back to 1. 281 of 300
    // countdown frames are done; the other 19 take 38 at half speed, which fits in the limit of
    // 60.
    h.world().time().time_scale = 0.5f;
    ASSERT_TRUE(h.step_until([&] { return !old; }, 60));
    EXPECT_EQ(h.world().scenes().active_index(), 3) << "the same level again";
    EXPECT_EQ(h.world().time().time_scale, 1);
    EXPECT_FALSE(gm().empty_fule);
}

TEST_F(LevelManager, TheContinueCosts200CoinsAndTheRideGoesOn) {
    Gamemanager& g = play();
    store().set_int("coin", 250);
    g.empty_fule = true;
    h.step(60);
    // A stopped clock makes the reset visible: unless btn_Ads puts the scale back to 1, no fuel
    // would drain in the last check.
    h.world().time().time_scale = 0;
    g.btn_Ads();
    EXPECT_EQ(store().get_int("coin"), 50);
    EXPECT_EQ(h.find("txt_coin")->get<Text>()->text, persian_digits("50"));
    EXPECT_FALSE(g.empty_fule);
    EXPECT_FALSE(shown("Panel_ADS"));
    EXPECT_TRUE(rider().enabled());
    EXPECT_EQ(img("bar_ads").fill_amount, 1);
    EXPECT_EQ(img("bar_petrol").fill_amount, 1);
    EXPECT_EQ(h.world().time().time_scale, 1);
    h.step(60);
    EXPECT_NEAR(img("bar_petrol").fill_amount, 0.9f, 1e-3) << "fuel drains again";
}

TEST_F(LevelManager, TheTargetBarFillsWithSpeedButNotWhileBrakingOrOutOfFuel) {
    Gamemanager& g = play();
    Image& bar = img("bar_target");
    // play() has already added one frame of progress, so the bar is put back to zero to make the
    // tenth below exact.
    const float start = bar.fill_amount = 0;
    // normal_speed 6 over mount_target 60: a tenth of the bar per second.
    h.step(60);
    EXPECT_NEAR(bar.fill_amount, start + 0.1f, 1e-3);
    const float before_brake = bar.fill_amount;
    for (int i = 0; i < 30; ++i) {
        // Set again before each frame, so the check holds even if something clears the flag during
        // a step.
        rider().isbreak = true;
        h.step();
    }
    EXPECT_EQ(bar.fill_amount, before_brake);
    rider().isbreak = false;
    // Twice the speed fills a fifth of the bar per second, so half a second gives the same 0.1 as
    // the full second before.
    rider().normal_speed = 12;
    h.step(30);
    EXPECT_NEAR(bar.fill_amount, before_brake + 0.1f, 1e-3);

    const float before_fall = bar.fill_amount;
    const float fuel = img("bar_petrol").fill_amount;
    rider().isfall = true;
    h.step(30);
    EXPECT_EQ(bar.fill_amount, before_fall) << "nothing runs after a crash";
    EXPECT_EQ(img("bar_petrol").fill_amount, fuel);
    EXPECT_FALSE(g.isvictory);
}

TEST_F(LevelManager, AFullBarWinsClosesTheRideAndRunsTheThreeSecondSkillPhase) {
    Gamemanager& g = play();
    // Written after the level has started and still used below, so the saved skill is read when
    // the victory begins and not at start.
    store().set_float("skill", 0.4f);
    store().set_int("lvl", 4);
    g.run = 2;
    Image& bar = img("bar_target");
    // One frame at speed 6 adds 0.00167, which carries 0.999 past the end. The win therefore comes
    // from ordinary riding and not from a bar set to full.
    bar.fill_amount = 0.999f;
    ASSERT_TRUE(h.step_until([&] { return g.isvictory; }, 5));
    EXPECT_TRUE(shown("victory_panel"));
    EXPECT_FALSE(shown("panel_move"));
    EXPECT_FALSE(shown("Panel_bar"));
    EXPECT_FALSE(h.world().find_first<zulan::camera_Fallow>(true)->enabled());
    EXPECT_FALSE(rider().object().get<BoxCollider>()->enabled());
    EXPECT_EQ(g.bar_Skill.get(), &img("bar_skill"));
    expect_played("victory", 1);
    expect_played("bar_skill", 1);
    EXPECT_FALSE(shown("panel_Failure"));
    const float fuel = img("bar_petrol").fill_amount;

    h.step(90);  // halfway: the bar has gained 0.15 from the saved 0.4
    // The phase is worth 0.3 over 3 s, so a tenth per second: 1.5 s gives 0.15. The store follows
    // the bar during the phase rather than being written at its end.
    EXPECT_NEAR(img("bar_skill").fill_amount, 0.55f, 2e-3);
    EXPECT_NEAR(store().get_float("skill"), 0.55f, 2e-3);
    EXPECT_FALSE(g.bar_Skiil_manag);
    EXPECT_EQ(h.find("t_lvl")->get<Text>()->text, "");
    EXPECT_EQ(img("bar_petrol").fill_amount, fuel) << "no fuel used after the end";

    ASSERT_TRUE(h.step_until([&] { return g.bar_Skiil_manag; }, 95));
    EXPECT_NEAR(h.world().time().scene_time, 3 + 5 * kFrame, 3 * kFrame);
    EXPECT_NEAR(store().get_float("skill"), 0.7f, 2e-3);
    EXPECT_EQ(h.find("t_lvl")->get<Text>()->text, persian_digits("4"));
    EXPECT_EQ(h.find("t_run")->get<Text>()->text, persian_digits("2"));
    EXPECT_EQ(h.find("t_tak")->get<Text>()->text, persian_digits("0"));
    EXPECT_EQ(store().get_int("lvl"), 4);
    EXPECT_FALSE(shown("Level_up"));
    // Two more seconds after the phase would add 0.2 if it kept running or began again, so exact
    // equality is asked for.
    const float skill = store().get_float("skill");
    h.step(120);
    EXPECT_EQ(store().get_float("skill"), skill) << "the skill phase runs once";
    expect_played("victory", 1);
}

TEST_F(LevelManager, ANearlyFullSkillBarRaisesTheSkillLevelAndStartsAgain) {
    Gamemanager& g = play();
    store().set_float("skill", 0.95f);
    store().set_int("lvl", 2);
    store().set_int("coin", 10);
    win();
    EXPECT_EQ(store().get_int("lvl"), 3);
    // A skill level pays 20 coins: 10 + 20 = 30. No wheelie was ridden, so nothing else adds to
    // the balance.
    EXPECT_EQ(store().get_int("coin"), 30);
    EXPECT_TRUE(shown("Level_up"));
    EXPECT_EQ(h.find("t_lvl")->get<Text>()->text, persian_digits("3"));
    // 0.05 filled it after half a second; the other 2.5 s start again from 0.
    EXPECT_NEAR(store().get_float("skill"), 0.25f, 3e-3);
    EXPECT_NEAR(g.value_bar, 0.25f, 3e-3);
}

TEST_F(LevelManager, WheelieDistancePaysACoinPer27Units) {
    struct Case {
        std::vector<std::pair<float, float>> wheelies;  // press and release x
        bool held_at_line;                              // the last wheelie is still held
        const char* shown;
        size_t coins;
    };
    // Coins are the whole number of times 27 goes into the distance: 26 gives 0, 53 and 50 give 1,
    // 54 gives 2. Distances are taken between absolute x values, so riding from -10 to -63 counts
    // like 10 to 63.
    const Case cases[] = {
        {{{0, 26}}, false, "26", 0},
        {{{0, 27}}, false, "27", 1},
        {{{-10, -63}}, false, "53", 1},  // absolute x: 10 to 63
        {{{0, 54}}, false, "54", 2},
        // Each release keeps a whole number: 13.6 -> 13, then 13 + 13.7 -> 26, not 27.3.
        {{{0, 13.6f}, {20, 33.7f}}, false, "26", 0},
        {{{0, 20}, {40, 70}}, true, "50", 1},  // the last one held at the line still counts
    };
    build_list(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Gamemanager& g = play(3);
        for (size_t i = 0; i < c.wheelies.size(); ++i) {
            bool last = i + 1 == c.wheelies.size();
            // Only the last wheelie may stay held, because an earlier one has to be released
            // before the next press.
            wheelie(c.wheelies[i].first, c.wheelies[i].second, !(last && c.held_at_line));
        }
        win();
        EXPECT_EQ(h.find("t_tak")->get<Text>()->text, persian_digits(c.shown));
        auto coins = victory_coins();
        ASSERT_EQ(coins.size(), c.coins);
        Vec2 label = h.find("t_tak")->position();
        for (size_t k = 0; k < coins.size(); ++k) {
            EXPECT_FLOAT_EQ(coins[k]->get<zulan::CoinV>()->Dealy, 0.125f * float(k));
            EXPECT_FLOAT_EQ(coins[k]->position().x, label.x - 1);
            EXPECT_FLOAT_EQ(coins[k]->position().y, label.y);
            EXPECT_EQ(coins[k]->parent(), nullptr);
        }
        // Also true for the wheelie held at the line, so the victory has released it.
        EXPECT_FALSE(g.istak);
    }
}

TEST_F(LevelManager, AOneTimeGiftIsPaidOnceByTheLevelThatHoldsIt) {
    struct Case {
        int index;
        const char* key;  // nullptr: no gift on this level
    };
    // The offer's value is the store key itself, so two levels can hold separate gifts. Winning
    // level 3 writes "gift1" and leaves the "gift" of level 4 to be won.
    build_list(6, false, {{3, {{"gift", "gift1"}}}, {4, {{"gift", "gift"}}}});
    for (Case c : {Case{3, "gift1"}, Case{4, "gift"}, Case{5, nullptr}}) {
        SCOPED_TRACE(c.index);
        store().set_int("coin", 0);
        store().set_float("skill", 0);  // no skill-level coins in the way
        play(c.index);
        win();
        EXPECT_EQ(shown("panel_Gift"), c.key != nullptr);
        EXPECT_EQ(store().get_int("coin"), c.key ? 100 : 0);
        if (!c.key) continue;
        EXPECT_EQ(store().get_int(c.key), 1);
        gm().closee_gift();
        EXPECT_FALSE(shown("panel_Gift"));

        // The same level won again gives nothing.
        store().set_float("skill", 0);
        // The coins are not reset before this second win, so the balance must stay at the 100 from
        // the first. The skill was put back to 0 because 0.3 per win could otherwise add up to a
        // level and its 20 coins.
        play(c.index);
        win();
        EXPECT_FALSE(shown("panel_Gift"));
        EXPECT_EQ(store().get_int("coin"), 100);
    }
    EXPECT_FALSE(store().has("gift2"));
}

TEST_F(LevelManager, TheRatingPanelIsOfferedByItsLevelsUntilStarExists) {
    // Two levels offer the panel and level 4 between them does not, so the test can tell the
    // level's field from the shared "star" key that ends the offer on both.
    build_list(6, false, {{3, {{"rating_panel", true}}}, {5, {{"rating_panel", true}}}});
    for (int b : {3, 5}) {
        SCOPED_TRACE(b);
        play(b);
        win();
        EXPECT_TRUE(shown("panel_star"));
        gm().closestar();
        EXPECT_FALSE(shown("panel_star"));
        EXPECT_FALSE(store().has("star")) << "closing is not rating";
    }
    play(4);
    win();
    EXPECT_FALSE(shown("panel_star"));

    play(5);
    win();
    gm().btn_yesstar();
    EXPECT_FALSE(shown("panel_star"));
    EXPECT_EQ(store().get_int("star"), 1);
    // The count covers the whole test so far, so it also shows that closing the panel on levels 3
    // and 5 opened nothing.
    ASSERT_EQ(h.world().recorder().intents.size(), 1u);
    const auto& intent = h.world().recorder().intents[0];
    EXPECT_EQ(intent.action, "android.intent.action.EDIT");
    EXPECT_EQ(intent.data, std::string("bazaar://details?id=") + kAppPackage);
    EXPECT_EQ(intent.package, "com.farsitel.bazaar");
    play(3);
    win();
    EXPECT_FALSE(shown("panel_star"));
    // A "star" written by the main menu counts the same.
    store().remove("star");
    play(3);
    win();
    EXPECT_TRUE(shown("panel_star"));
    store().set_int("star", 1);
    play(3);
    win();
    EXPECT_FALSE(shown("panel_star"));
}

TEST_F(LevelManager, TheExtraPanelIsShownByTheLevelsThatOfferIt) {
    build_list(6, false, {{2, {{"extra_panel", true}}}, {4, {{"extra_panel", true}}}});
    for (int b = 2; b < 6; ++b) {
        SCOPED_TRACE(b);
        play(b);
        win();
        EXPECT_EQ(shown("Panel_tapsell"), b == 2 || b == 4);
    }
    // The loop ends on level 5, which does not offer the panel, so closing starts from hidden. The
    // two buttons then work whatever the level's field says.
    gm().Close_Tapsell_ads();
    EXPECT_FALSE(shown("Panel_tapsell"));
    gm().Tapsell_show_ads();
    EXPECT_TRUE(shown("Panel_tapsell"));
}

TEST_F(LevelManager, ABossRaceIsLostWhenTheRiderIsBehindTheRivalAtTheTarget) {
    build_list(4, true);
    Gamemanager& g = play(3);
    ASSERT_TRUE(g.Fait_boss);
    store().set_float("skill", 0.5f);
    // One unit behind is enough to lose. The decision is made in the frame that finds the target
    // bar full, so the position must be set before that step.
    rider().object().set_position({99, -1.5f});  // the rival is at 100
    img("bar_target").fill_amount = 1;
    h.step();
    EXPECT_TRUE(g.isvictory);
    EXPECT_TRUE(shown("panel_Failure"));
    EXPECT_FALSE(shown("victory_panel"));
    EXPECT_FALSE(shown("panel_move"));
    EXPECT_FALSE(shown("Panel_bar"));
    EXPECT_FALSE(rider().object().get<BoxCollider>()->enabled());
    EXPECT_EQ(g.enemy.get(), h.find("rival"));
    expect_played("failure", 1);
    // Passing the rival a moment later changes nothing, and no skill phase runs.
    rider().object().set_position({150, -1.5f});
    // Four seconds, longer than a skill phase, with the rider now ahead. The result was fixed at
    // the target and must not be judged again.
    h.step(240);
    EXPECT_FALSE(shown("victory_panel"));
    EXPECT_FALSE(g.bar_Skiil_manag);
    EXPECT_EQ(store().get_float("skill"), 0.5f);
    expect_played("victory", 0);
}

TEST_F(LevelManager, ABossRaceIsWonAheadOfTheRivalAndWaitsWhileLevel) {
    build_list(4, true);
    Gamemanager& g = play(3);
    rider().normal_speed = 0;
    rider().object().set_position({100, -1.5f});
    img("bar_target").fill_amount = 1;
    h.step(10);
    EXPECT_TRUE(g.Fait_boss) << "level with the rival: no decision yet";
    EXPECT_FALSE(g.isvictory);

    rider().object().set_position({101, -1.5f});
    h.step();
    // Winning the race just clears the boss flag. The next frame then sees a full bar on an
    // ordinary level and runs the normal victory, so the win takes two frames.
    EXPECT_FALSE(g.Fait_boss);
    EXPECT_FALSE(g.isvictory) << "the victory comes the frame after";
    EXPECT_FALSE(shown("victory_panel"));
    h.step();
    EXPECT_TRUE(g.isvictory);
    EXPECT_TRUE(shown("victory_panel"));
    EXPECT_FALSE(shown("panel_Failure"));
    ASSERT_TRUE(h.step_until([&] { return g.bar_Skiil_manag; }, 200)) << "with its skill phase";
}

TEST_F(LevelManager, TheHornSoundsByTheRideName) {
    Gamemanager& g = play();
    ASSERT_TRUE(sounds_ready()) << "the sound manager made no sources";
    struct Case {
        const char* ride;
        const char* sound;
    };
    // The first four names have a sound of their own; the other names fall back to "beeb". The
    // name is read at each press, so renaming the same ride between rounds is enough.
    for (Case c : {Case{"zulan_donkey", "beeb_donkey"}, Case{"zulan_dino", "beeb_dino"},
                   Case{"zulan_goat", "beeb_goat"}, Case{"zulan_shotormorgh", "zulan_shotormorgh"},
                   Case{"zulan_gazi", "beeb"}, Case{"800", "beeb"}, Case{"r", "beeb"}}) {
        SCOPED_TRACE(c.ride);
        rider().object().name = c.ride;
        h.world().recorder().sounds.clear();
        g.btn_beeb();
        ASSERT_EQ(h.world().recorder().sounds.size(), 1u);
        EXPECT_EQ(h.world().recorder().sounds[0].clip, c.sound);
    }
}

TEST_F(LevelManager, PanelButtonsLoadTheirScenes) {
    build_list(6);
    struct Case {
        const char* what;
        void (Gamemanager::*button)();
        int index;  // expected after the button
    };
    // From level 3: again and exit petrol reload 3, next goes to 4, and menu goes to index 0. The
    // time scale is checked for exit petrol alone, so the loop puts it back to 1 itself before the
    // next round.
    for (Case c :
         {Case{"again", &Gamemanager::btn_againe, 3},
          Case{"exit petrol", &Gamemanager::btn_exit_petrol, 3},
          Case{"next", &Gamemanager::btn_contineo_, 4}, Case{"menu", &Gamemanager::btn_menu, 0}}) {
        SCOPED_TRACE(c.what);
        Gamemanager& g = play(3);
        // Needed because two of the buttons load the same index again, where the active index
        // alone would not show that anything happened.
        Ref<GameObject> old = h.find("GameManager")->ref();
        h.world().time().time_scale = 0.25f;
        (g.*c.button)();
        h.step();
        EXPECT_FALSE(old) << "loaded at once";
        EXPECT_EQ(h.world().scenes().active_index(), c.index);
        if (c.button == &Gamemanager::btn_exit_petrol) {
            EXPECT_EQ(h.world().time().time_scale, 1);
        }
        h.world().time().time_scale = 1;
    }
}

TEST_F(LevelManager, NearMissCoinPickupTurboCrashAndGameOver) {
    Gamemanager& g = play();
    store().set_int("coin", 40);
    // A near miss pays 5 coins at once, while the single pickup below pays 1. The effect appears
    // at the given point but hangs on the rider, so it travels along.
    g.Moee({3, -1.5f});
    EXPECT_EQ(store().get_int("coin"), 45);
    EXPECT_EQ(h.find("txt_coin")->get<Text>()->text, persian_digits("45"));
    EXPECT_TRUE(shown("moeetxt"));
    GameObject* fx = h.find("moee_fx");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->parent(), &rider().object());
    EXPECT_FLOAT_EQ(fx->position().x, 3);
    EXPECT_FLOAT_EQ(fx->position().y, -1.5f);

    g.manager_coin();
    EXPECT_EQ(store().get_int("coin"), 46);
    EXPECT_EQ(h.find("txt_coin")->get<Text>()->text, persian_digits("46"));

    g.turbo();
    Ref<GameObject> trail = h.find("trail_fx")->ref();
    EXPECT_EQ(trail->parent(), &rider().object());
    g.effect_fallPlayer({7, -2.5f});
    Ref<GameObject> fall = h.find("fall_fx")->ref();
    EXPECT_EQ(fall->parent(), nullptr);
    EXPECT_FLOAT_EQ(fall->position().x, 7);
    h.step(36);  // 0.6 s
    EXPECT_TRUE(fall);
    // 48 frames are 0.8 s, past the 0.7 s of the crash effect. The 140 further on make 188, or
    // 3.13 s, just past the trail's 3 s.
    h.step(12);
    EXPECT_FALSE(fall) << "the crash effect lasts 0.7 s";
    EXPECT_TRUE(trail);
    h.step(140);
    EXPECT_FALSE(trail) << "the turbo trail lasts 3 s";

    EXPECT_FALSE(shown("panel_gameOver"));
    g.game_over();
    EXPECT_TRUE(shown("panel_gameOver"));
    EXPECT_FALSE(shown("panel_move")) << "no riding or pause buttons around the panel";
}

TEST_F(LevelManager, TheNeedleTurnsTowardFourDegreesPerUnitOfSpeed) {
    Gamemanager& g = play();
    GameObject& needle = *h.find("flashmeter");
    rider().normal_speed = 10;
    // The target is -4 x 10 = -40 degrees. One call covers about a fifteenth of that, roughly
    // -2.7, so the two bounds leave room for how the turn is interpolated.
    g.SpeedMeter_take();
    // A sixtieth of a second moves it a fifteenth of the way (measured along the rotation).
    EXPECT_LT(needle.rotation(), -2.0f);
    EXPECT_GT(needle.rotation(), -3.5f);
    // No frame is stepped between the calls, so each takes the same fifteenth of what is left.
    // After 300 of them the remainder is far below the tolerance.
    for (int i = 0; i < 300; ++i) g.SpeedMeter_take();
    EXPECT_NEAR(needle.rotation(), -40, 0.01);
    for (int i = 0; i < 300; ++i) g.SpeedMeter_off();
    EXPECT_NEAR(needle.rotation(), 0, 0.01);
    // A frame of a quarter second or more goes all the way.
    h.step(1, 0.3f);
    g.SpeedMeter_take();
    EXPECT_NEAR(needle.rotation(), -40, 0.01);
}

TEST_F(LevelManager, WheelieButtonsMeasureOnlyTheFirstButton) {
    Gamemanager& g = play();
    rider().object().set_position({-5, -1.5f});
    g.btn_click_tak1();
    EXPECT_TRUE(g.istak);
    EXPECT_EQ(g.starttak, 5);
    rider().object().set_position({12, -1.5f});
    g.btn_relise_tak1();
    EXPECT_FALSE(g.istak);
    EXPECT_EQ(g.endtak, 12);
    // Distance is the difference of the absolute x values, 12 - 5 = 7, although the rider moved 17
    // units across zero.
    EXPECT_EQ(g.txttak, 7);
    // A second release without a press adds nothing.
    rider().object().set_position({40, -1.5f});
    g.btn_relise_tak1();
    EXPECT_EQ(g.txttak, 7);
    g.btn_click_tak2();
    g.btn_relise_tak2();
    g.btn_click_tak3();
    g.btn_relise_tak3();
    g.btn_Break();
    EXPECT_EQ(g.txttak, 7);
}

// --- fixes found playing the levels ---

// A victory coin drawn on the panel, as the game's own.
json ui_coin() {
    // The RectTransform is what sets this coin apart from the plain one in SetUp: with it the coin
    // is placed under victory_panel by anchored position instead of loose in the world.
    return {{"name", "coin_v"},
            {"components",
             {{{"type", "RectTransform"}, {"size_delta", {72, 72}}},
              {{"type", "Image"}},
              {{"type", "CoinV"}}}}};
}

TEST_F(LevelManager, VictoryCoinsFlyOnThePanelAndTheCounterCountsUpAsTheyLand) {
    // Takes the place of SetUp's "coin_v". It has to come before the victory, when the level
    // manager makes the coins.
    h.content().add_template("coin_v", ui_coin());
    Gamemanager& g = play();
    store().set_int("coin", 7);
    wheelie(0, 81);  // three coins
    img("bar_target").fill_amount = 1;
    ASSERT_TRUE(h.step_until([&] { return g.isvictory; }, 5));
    EXPECT_EQ(h.find("txt_coinV")->get<Text>()->text, fa_number(7))
        << "the balance from the panel's first frame";
    ASSERT_TRUE(h.step_until([&] { return g.bar_Skiil_manag; }, 400));
    auto coins = victory_coins();
    ASSERT_EQ(coins.size(), 3u);
    auto& label = *h.find("t_tak")->get<RectTransform>();
    for (GameObject* c : coins) {
        EXPECT_EQ(c->parent(), h.find("victory_panel")) << "drawn on the panel, over it";
        auto& rt = *c->get<RectTransform>();
        EXPECT_LT(rt.anchored_position.x, label.anchored_position.x - 50) << "left of the text";
        EXPECT_FLOAT_EQ(rt.anchored_position.y, label.anchored_position.y);
    }
    EXPECT_EQ(store().get_int("coin"), 7) << "not paid before they land";
    EXPECT_EQ(g.victory_coins_due(), 3);

    // Drops the texts written so far, such as the opening balance, so that the list below holds
    // just the counter's changes as the coins land.
    h.world().recorder().clear();
    Ref<GameObject> first = coins[0]->ref();
    h.step(150);  // 1 s to pop up, half the 2 s flight
    ASSERT_TRUE(first);
    Vec2 mid = first->get<RectTransform>()->anchored_position;
    EXPECT_GT(mid.y, label.anchored_position.y + 150) << "on its way up to the counter";
    // 190 frames are 3.17 s, past the first coin's landing at 3 s. The third starts 0.25 s later
    // and lands at 3.25 s, within the 210 frames after the next step.
    h.step(40);
    EXPECT_FALSE(first) << "landed and gone";
    h.step(20);
    EXPECT_TRUE(victory_coins().empty());
    std::vector<std::string> counted;
    for (auto& t : h.world().recorder().texts)
        if (t.object == "txt_coinV") counted.push_back(t.text);
    // One text per landing, 7 to 10 in single steps, so the coins are paid one at a time and not
    // as a sum at the end.
    EXPECT_EQ(counted, (std::vector<std::string>{fa_number(8), fa_number(9), fa_number(10)}));
    EXPECT_EQ(store().get_int("coin"), 10);
    EXPECT_EQ(g.victory_coins_due(), 0);
}

TEST_F(LevelManager, LeavingTheVictoryPanelEarlyPaysTheCoinsNotYetLanded) {
    struct Case {
        const char* what;
        void (Gamemanager::*button)();
    };
    build_list(6);
    h.content().add_template("coin_v", ui_coin());
    for (Case c : {Case{"menu", &Gamemanager::btn_menu}, Case{"again", &Gamemanager::btn_againe},
                   Case{"next", &Gamemanager::btn_contineo_}}) {
        SCOPED_TRACE(c.what);
        Gamemanager& g = play(3);
        store().set_int("coin", 7);
        // 110 / 27 is just over 4. The skill is not reset between rounds, but three wins add 0.9,
        // which stays short of a skill level and its coins.
        wheelie(0, 110);  // four coins
        win();
        // The window is narrow: the first coin lands at frame 180 and the second, an eighth of a
        // second later, between 187 and 188.
        h.step(185);  // 3.08 s: the first has landed (1 s up, 2 s of flight), three are flying
        ASSERT_EQ(store().get_int("coin"), 8);
        (g.*c.button)();
        EXPECT_EQ(store().get_int("coin"), 11) << "the rest at once";
        h.step(300);
        EXPECT_EQ(store().get_int("coin"), 11) << "and once";
    }
}

TEST_F(LevelManager, CoinsWaitingBehindTheGiftPanelArePaidIfTheLevelIsLeftMeanwhile) {
    build_list(8, false, {{5, {{"gift", "gift"}}}});
    h.content().add_template("coin_v", ui_coin());
    Gamemanager& g = play(5);  // a level with a gift
    store().set_int("coin", 7);
    wheelie(0, 81);  // three coins
    win();
    ASSERT_TRUE(shown("panel_Gift"));
    EXPECT_TRUE(victory_coins().empty()) << "they come with the victory panel, after the gift";
    // 7 + 100 for the gift. The three wheelie coins are still owed and get paid when the scene
    // goes, which makes 110 below.
    EXPECT_EQ(store().get_int("coin"), 107);
    (void)g;
    h.world().scenes().load("menu");  // the level goes by another way than its buttons
    h.step();
    EXPECT_EQ(store().get_int("coin"), 110);
}

TEST_F(LevelManager, LeavingDuringTheSkillPhasePaysTheGiftTheSkillAndTheWheelieCoinsOnce) {
    struct Case {
        const char* what;
        void (Gamemanager::*button)();  // nullptr: the scene is left by another way
        float skill;                    // saved skill before the ride
        int level_up;                   // levels the rest of the phase is worth
    };
    build_list(8, false, {{5, {{"gift", "gift"}}}});
    h.content().add_template("coin_v", ui_coin());
    // With 0.9 saved, the phase's 0.3 reaches 1.2: one level up with its 20 coins and 0.2 left
    // over. From 0 it stops at 0.3 with no level.
    for (Case c :
         {Case{"next", &Gamemanager::btn_contineo_, 0, 0},
          Case{"menu", &Gamemanager::btn_menu, 0, 0},
          Case{"again", &Gamemanager::btn_againe, 0.9f, 1}, Case{"scene left", nullptr, 0.9f, 1}}) {
        SCOPED_TRACE(c.what);
        // The rounds share the store, and a gift already taken would not be paid again.
        store().remove("gift");
        store().set_int("coin", 7);
        store().set_int("lvl", 2);
        store().set_float("skill", c.skill);
        Gamemanager& g = play(5);  // the level with the gift
        wheelie(0, 81);            // three coins
        img("bar_target").fill_amount = 1;
        ASSERT_TRUE(h.step_until([&] { return g.isvictory; }, 5));
        // The phase has added just 0.05 by now and the gift is unpaid, so what the store shows
        // after leaving must have been settled by the leaving itself.
        h.step(30);  // half a second into the 3 s phase
        ASSERT_FALSE(g.bar_Skiil_manag);
        ASSERT_FALSE(store().has("gift"));
        if (c.button)
            (g.*c.button)();
        else
            h.world().scenes().load("menu");
        h.step(2);
        EXPECT_EQ(store().get_int("gift"), 1);
        // Without a level up that makes 110 coins, with one 130. Paying a part twice, or losing
        // it, changes the sum.
        EXPECT_EQ(store().get_int("coin"), 7 + 100 + 3 + 20 * c.level_up);
        EXPECT_EQ(store().get_int("lvl"), 2 + c.level_up);
        // The skill of the whole phase: three tenths.
        EXPECT_NEAR(store().get_float("skill"), c.skill + 0.3f - float(c.level_up), 0.02f);
        h.step(300);
        EXPECT_EQ(store().get_int("coin"), 7 + 100 + 3 + 20 * c.level_up) << "and only once";
    }
}

TEST_F(LevelManager, TheContinueButtonIsGreyedAndDeadBelowItsPriceAndPaysAtExactly200) {
    Gamemanager& g = play();
    auto& button = *h.find("btn_continue")->get<Button>();
    auto& look = *h.find("btn_continue")->get<Image>();
    store().set_int("coin", 199);
    g.empty_fule = true;
    h.step();
    EXPECT_FALSE(shown("panel_move")) << "no riding buttons beside the offer";
    EXPECT_FALSE(button.interactable);
    EXPECT_LT(look.color.r, 0.6f) << "greyed";
    // Clicks the button itself and does not call btn_Ads, so the dead state of the button is
    // tested along with the price check behind it.
    button.click();
    EXPECT_TRUE(g.empty_fule);
    EXPECT_EQ(store().get_int("coin"), 199);

    store().set_int("coin", 200);
    // The offer stays open while the balance changes, so one frame must be enough to bring the
    // button back to life.
    h.step();
    EXPECT_TRUE(button.interactable);
    EXPECT_EQ(look.color, (Color{1, 1, 1, 1}));
    button.click();
    EXPECT_FALSE(g.empty_fule);
    EXPECT_EQ(store().get_int("coin"), 0);
    EXPECT_FALSE(shown("Panel_ADS"));
    EXPECT_TRUE(shown("panel_move")) << "riding again";
    EXPECT_TRUE(rider().enabled());
}

TEST_F(LevelManager, AFallWhileTheFuelOfferIsOpenClosesTheOffer) {
    Gamemanager& g = play();
    // Enough for two continues, so the refusal below is due to the fall and not to the price.
    store().set_int("coin", 500);
    g.empty_fule = true;
    h.step(30);
    ASSERT_TRUE(shown("Panel_ADS"));
    rider().isfall = true;  // caught, or run into, while standing
    h.step();
    EXPECT_FALSE(shown("Panel_ADS"));
    EXPECT_FALSE(g.empty_fule);
    g.btn_Ads();
    EXPECT_EQ(store().get_int("coin"), 500) << "no continue for a fallen rider";
    EXPECT_FALSE(rider().enabled());
    Ref<GameObject> level = h.find("GameManager")->ref();
    // Seven seconds, longer than the 5 s countdown, so a countdown still running would have
    // reloaded the level and cleared the Ref.
    h.step(420);
    EXPECT_TRUE(level) << "no countdown reload: the crash decides what comes next";
    EXPECT_FALSE(shown("Panel_ADS"));
}

TEST_F(LevelManager, ABossRaceWithoutItsRivalIsLostAndLoggedOnce) {
    build_list(4, true);
    Gamemanager& g = play(3);
    log::set_quiet(true);
    h.world().destroy(*h.find("rival"));  // removed during the race
    h.step();
    // Far past where the rival stood, so the loss comes from the missing rival and not from the
    // rider's place.
    rider().object().set_position({500, -1.5f});
    // Taken after the removal has gone through, so the single error expected belongs to the
    // decision at the target.
    const int errors = log::count(log::Level::Error);
    img("bar_target").fill_amount = 1;
    h.step();
    EXPECT_TRUE(g.isvictory);
    EXPECT_TRUE(shown("panel_Failure"));
    EXPECT_FALSE(shown("victory_panel"));
    h.step(60);
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_NE(log::last(log::Level::Error).find("Enemy"), std::string::npos);
}

TEST_F(LevelManager, NextIntoAListedSceneNotMadeYetGoesToTheMenu) {
    build_list(4);
    // build_list(4) fills indices 0 to 3, so this listed but unmade scene takes index 4, the one
    // "next" asks for from level 3.
    h.content().add_planned_scene("level4");
    Gamemanager& g = play(3);
    log::set_quiet(true);
    const int errors = log::count(log::Level::Error);
    g.btn_contineo_();
    h.step();
    EXPECT_EQ(h.world().scenes().active_name(), "menu");
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_NE(log::last(log::Level::Error).find("level4"), std::string::npos);
}

}  // namespace
