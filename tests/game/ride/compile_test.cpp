// Every ride and traffic behaviour is registered under its own name, can be made from the
// registry, and reads back every scene field it writes, under the names scenes use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/state_behaviour.hpp"
#include "engine/core/registry.hpp"
#include "game/game_types.hpp"
#include "game/ride/bg.hpp"
#include "game/ride/sound_manager.hpp"

using namespace zl;

namespace {

// One table row: a registered type name with the fields and handlers it should have. The test
// compares the sizes as well as the names, so both lists must be complete, and an empty list
// asserts that the type has none.
struct Expect {
    const char* type;
    std::vector<const char*> fields;
    std::vector<const char*> handlers;
};

// Walks a table of expected names against the global registry. For each row it finds the type,
// creates an instance, checks fields and handlers both by count and by name, then passes each
// field's default through write and read into a second instance.
TEST(RideTypes, EveryTypeIsMadeFromTheRegistryAndRoundTripsItsFields) {
    zulan::register_game_types(Registry::global());
    // The strings are lookup keys and must match the registered spelling letter for letter, odd
    // spellings included. Adding, removing or renaming a field or handler in a listed type needs
    // the same change in its row here.
    const std::vector<Expect> table = {
        {"sound_manager",
         {"sounds", "dialogs", "musics"},
         {"play", "Stop", "play_dialog", "Stop_dialog", "PlayMusic"}},
        {"music_game", {"img"}, {"togglemusic", "toggleDialog"}},
        {"cheakmusicsetting", {"img"}, {}},
        {"player",
         {"normal_speed", "Max_Speed", "timehighSpeed", "scale_down", "damage_break", "Petrol_use",
          "speed_Move", "rayhit", "offsetup", "offsetdown"},
         {"btn_click_tak1", "btn_click_tak2", "btn_click_tak3", "btn_relise_tak1",
          "btn_relise_tak2", "btn_relise_tak3", "_break"}},
        {"camera_Fallow", {"offset", "vertical_falow", "limit", "limit_min", "limit_max"}, {}},
        {"Gamemanager",
         {"Fait_boss",   "effect_moee",    "mount_target",   "panel_move",    "Panel_bar",
          "Level_up",    "victory_panel",  "panel_gameOver", "panel_Failure", "turbo_trile",
          "effectfall",  "Panel_ADS",      "waypoints",      "waypoints_800", "waypoints_kav",
          "txt_victory", "moeetxt",        "panel_Gift",     "panel_star",    "Panel_tapsell",
          "CoinV",       "pause_template", "gift",           "rating_panel",  "extra_panel"},
         {"btn_click_tak1",   "btn_relise_tak1",   "btn_click_tak2", "btn_relise_tak2",
          "btn_click_tak3",   "btn_relise_tak3",   "btn_Break",      "btn_beeb",
          "btn_Ads",          "btn_exit_petrol",   "btn_againe",     "btn_menu",
          "btn_contineo_",    "closee_gift",       "btn_yesstar",    "closestar",
          "Tapsell_show_ads", "Close_Tapsell_ads", "btn_pause",      "btn_resume",
          "manager_coin",     "Increacer_Petrol",  "turbo",          "game_over",
          "btn_garage"}},
        {"motor_manager", {"motors", "postion_spawnmotor"}, {"Spawn_player"}},
        {"ParalloxBG", {"cam", "parallxeffect"}, {}},
        {"repet_bg", {"levels", "choke", "scrollSpeed"}, {}},
        {"bg", {"BG", "offset"}, {}},
        {"rotate_Wheel", {}, {}},
        {"coin_collostion", {"effect_coin"}, {}},
        {"CoinV", {"Scale_"}, {}},
        {"moeetxt", {}, {}},
        {"spawnObjects",
         {"points", "Parent_objects", "Cars", "obstacles", "spawn_obstacle", "coin",
          "spawn_coin_num", "petrol", "peple", "spawn_peple", "isSpawnPolice", "Police",
          "spawn_police", "isSpawnPolicemoving", "Policemoving", "spawn_policemoving"},
         {"Spawn_car", "Spawn_obstacles", "spawn_coin", "spawn_petrol", "Spawn_peple",
          "Spawn_police", "spawnpolicemoving"}},
        {"car", {"pace"}, {"insialize"}},
        {"lane_changer", {"signal_at", "signal_sec", "blinker"}, {}},
        {"weaver", {"weave_sec"}, {}},
        {"stop_go", {"stop_at", "brake", "wait_sec", "hazards"}, {}},
        {"oil_slick", {}, {}},
        {"gravel_patch", {"slow"}, {}},
        {"rolling", {"speed", "radius"}, {}},
        {"formation_cars", {"cars", "lanes", "offsets", "wake_ahead"}, {}},
        {"vvv", {"sprit"}, {}},
        {"kamion", {"effect_"}, {}},
        {"obstacls", {}, {}},
        {"desroy_outBounds", {}, {}},
        {"carpolice", {"motorpolice"}, {}},
        {"motorpolice", {"speed", "sprit"}, {}},
        {"peple", {"speed", "gangester", "clip"}, {}},
        {"Gangester", {"speed"}, {}},
    };
    // The trace puts the type name on each failure in its row. The two null checks are ASSERTs
    // because the lines after them dereference the pointers; a failure there ends the whole test,
    // so later rows are not checked in that run.
    for (const Expect& e : table) {
        SCOPED_TRACE(e.type);
        const TypeInfo* t = Registry::global().find(e.type);
        ASSERT_NE(t, nullptr);
        auto c = t->create();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(t->is_instance(*c));
        // Equal sizes plus a successful lookup of each expected name mean the two sets match, as
        // long as no name is listed twice. The size catches a field registered but not listed, and
        // the lookup catches one listed but not registered. Handlers are checked the same way
        // below.
        EXPECT_EQ(t->fields.size(), e.fields.size());
        for (auto* f : e.fields) EXPECT_NE(t->field(f), nullptr) << f;
        EXPECT_EQ(t->handlers.size(), e.handlers.size());
        for (auto* hd : e.handlers) EXPECT_NE(t->handler(hd), nullptr) << hd;
        // Defaults written out read back into a fresh copy without complaint and unchanged.
        auto copy = t->create();
        // The error list and context are made anew for each field, so a complaint belongs to the
        // field being read. The value goes from the first instance to JSON, into the copy and out
        // to JSON again, and the two JSON values are compared, which needs no equality operator on
        // the field's own type.
        for (const FieldInfo& f : t->fields) {
            std::vector<std::string> errors;
            ReadContext ctx;
            ctx.errors = &errors;
            json v = f.write(*c);
            f.read(*copy, v, ctx, "/" + f.name);
            EXPECT_TRUE(errors.empty()) << f.name << ": " << (errors.empty() ? "" : errors[0]);
            EXPECT_EQ(f.write(*copy), v) << f.name;
        }
    }
    // State behaviours live in a registry of their own, apart from the component types, so the
    // loop above does not reach this one and it is checked by name here.
    EXPECT_TRUE(StateBehaviours::global().has("state_break"));
    EXPECT_NE(StateBehaviours::global().create("state_break"), nullptr);
}

// Drives single field readers with hand-written JSON instead of loading a scene, then inspects the
// typed members directly.
TEST(RideTypes, NamedSoundListsAndDepthOffsetsReadFromSceneValues) {
    zulan::register_game_types(Registry::global());
    // One error list serves all the reads in this test, so its size is a running total: it must
    // still be 0 after the good reads and 2 after the two bad ones.
    std::vector<std::string> errors;
    ReadContext ctx;
    ctx.errors = &errors;

    auto sm = Registry::global().find("sound_manager")->create();
    Registry::global()
        .find("sound_manager")
        ->field("sounds")
        ->read(*sm,
               json::parse(R"([{"name": "coin", "clip": "coin", "volome": 0.5, "loop": true}])"),
               ctx, "/sounds");
    // The cast is unchecked; it holds because the instance was created from the entry of the same
    // name.
    auto& s = static_cast<zulan::sound_manager&>(*sm);
    // Must stop the test on a wrong size, since the next lines index element 0.
    ASSERT_EQ(s.sounds.size(), 1u);
    EXPECT_EQ(s.sounds[0].name, "coin");
    EXPECT_FLOAT_EQ(s.sounds[0].volome, 0.5f);
    EXPECT_TRUE(s.sounds[0].loop);

    auto b = Registry::global().find("bg")->create();
    const FieldInfo* off = Registry::global().find("bg")->field("offset");
    // Two numbers are accepted for a three-part offset: [1, 2] gives {1, 2, 0}. This read comes
    // first, while the object is fresh, and the three-number read then sets z to 3.
    off->read(*b, json::parse("[1, 2]"), ctx, "/offset");
    EXPECT_EQ(static_cast<zulan::bg&>(*b).offset, (zulan::Vec3{1, 2, 0}));
    off->read(*b, json::parse("[1, 2, 3]"), ctx, "/offset");
    EXPECT_EQ(static_cast<zulan::bg&>(*b).offset, (zulan::Vec3{1, 2, 3}));
    // Has to stay ahead of the malformed reads, which add to the same list.
    EXPECT_TRUE(errors.empty());

    // A malformed vector is reported and leaves the value as it was.
    off->read(*b, json::parse("[1]"), ctx, "/offset");
    // A string instead of an array is the second bad shape, after an array that is too short. Each
    // adds one error, and the offset keeps {1, 2, 3} from the last good read.
    off->read(*b, json("far"), ctx, "/offset");
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(static_cast<zulan::bg&>(*b).offset, (zulan::Vec3{1, 2, 3}));
}

}  // namespace
