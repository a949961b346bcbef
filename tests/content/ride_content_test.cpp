// The story ride levels and their templates, as shipped in content/: every level loads
// clean, carries every object, sound and binding the ride behaviours look up by name, and the
// rides' animation controllers lead where the rider expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animation_controller.hpp"
#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/camera_Fallow.hpp"
#include "game/ride/cheakmusicsetting.hpp"
#include "game/ride/motor_manager.hpp"
#include "game/ride/music_game.hpp"
#include "game/ride/player.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/traffic/spawnObjects.hpp"

using namespace zl;

namespace {

// Ties a scene name to its place in the build order. Levels are loaded by index alone, and the
// first test checks that the index leads to this name.
struct Level {
    const char* scene;
    int build_index;
};

// The ride levels of the story chain that are plain rides (no boss, no level script).
const std::vector<Level> kLevels = {{"ride_1", 2},  {"ride_2", 3},   {"ride_4", 6},  {"ride_5", 7},
                                    {"ride_7", 10}, {"ride_12", 18}, {"ride_14", 22}};

// The order matters: entry i must be the motorbike at index i of the level's motor list. The names
// also build the template and controller names ("ride_gazi") and the wheelie sounds
// ("zulan_gazi").
const std::vector<std::string> kRides = {"gazi", "yamaha", "kavasoki",    "digri", "usa",
                                         "800",  "donkey", "shotormorgh", "dino",  "goat"};

// What the ride behaviours ask the sound manager for, by list.
std::vector<std::string> effect_names() {
    // Eleven fixed names and one for each of the ten rides, 21 in all. The ride "800" is the odd
    // one, since its sound carries no "zulan_" prefix.
    std::vector<std::string> v = {"coin",        "break",     "accident",  "petrol",
                                  "victory",     "failure",   "bar_skill", "beeb",
                                  "beeb_donkey", "beeb_dino", "beeb_goat"};
    for (const auto& r : kRides) v.push_back(r == "800" ? "800" : "zulan_" + r);
    return v;
}

std::vector<std::string> voice_names() {
    std::vector<std::string> v = {"getpetrol", "warningpolice"};
    // Numbering starts at 1 and includes the last, so "coin" with 2 adds coin1 and coin2. With the
    // two fixed names the list comes to 25 voice lines. The plain "coin" is an effect and is
    // looked for in the other list.
    auto numbered = [&](const std::string& prefix, int last) {
        for (int i = 1; i <= last; ++i) v.push_back(prefix + std::to_string(i));
    };
    numbered("startzulan", 2);
    numbered("moee", 6);
    numbered("fall", 8);
    numbered("coin", 2);
    numbered("tackpolice", 3);
    numbered("police", 2);
    return v;
}

// Registers the game's component types before a test body builds its harness, and starts the log
// counts from zero. The harness is local to each test, so no world is carried from one test to
// another.
class RideContent : public ::testing::Test {
  protected:
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        log::reset_counts();
    }
    void TearDown() override { log::set_quiet(false); }

    // Loads a level and fails the test on any error logged while doing so.
    void load(testkit::Harness& h, const Level& l) {
        // The message is built only when the check fails, so front() is never called on an empty
        // list. A fatal failure in this helper leaves the helper alone and the calling test runs
        // on.
        ASSERT_TRUE(h.content_errors().empty()) << h.content_errors().front();
        // Error counts add up over the levels a test loads. Comparing with the count just before
        // the load pins an error on the level that caused it.
        int before = log::count(log::Level::Error);
        ASSERT_TRUE(h.load(l.build_index)) << l.scene;
        // Shows that the scene really changed, as a test going through the levels in one harness
        // would otherwise go on checking the level before.
        ASSERT_EQ(h.world().scenes().active_index(), l.build_index) << l.scene;
        EXPECT_EQ(log::count(log::Level::Error), before)
            << l.scene << ": " << log::last(log::Level::Error);
    }
};

// Gives null both when the object is missing and when it lacks the component. It uses the harness
// search, which also finds hidden objects, so parts of closed panels can be checked without
// opening them.
template <class T>
T* component_on(testkit::Harness& h, const std::string& name) {
    GameObject* o = h.find(name);
    return o ? o->get<T>() : nullptr;
}

// --- levels ------------------------------------------------------------------------------------

TEST_F(RideContent, EveryLevelSitsAtItsBuildIndexAndLoadsWithoutAnError) {
    // One harness serves all levels, so each load after the first also covers leaving the level
    // before it.
    testkit::Harness h;
    for (const auto& l : kLevels) {
        SCOPED_TRACE(l.scene);
        const SceneInfo* s = h.content().scene_by_index(l.build_index);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, l.scene);
        EXPECT_TRUE(s->exists);
        load(h, l);
    }
}

TEST_F(RideContent, EveryLevelRidesThreeSecondsWithoutAnError) {
    testkit::Harness h;
    for (const auto& l : kLevels) {
        SCOPED_TRACE(l.scene);
        load(h, l);
        int before = log::count(log::Level::Error);
        // 180 frames at 60 a second are the three seconds. The error count is taken after the
        // load, so only errors from riding are counted here.
        h.step(180);
        EXPECT_EQ(log::count(log::Level::Error), before) << log::last(log::Level::Error);
    }
}

// Looked up by name while riding, with a search that sees only shown objects.
const std::vector<std::string> kShownWhileRiding = {
    "GameManager", "txt_coin", "bar_target", "bar_petrol", "flashmeter", "petrol_warning (1)",
    "Lent",        "coin_BG",  "bg_P",       "bg_W",       "bg_G"};

// A part that the world's own search must miss while its panel is closed and find once the panel
// is open.
struct PanelPart {
    const char* panel;
    const char* name;  // looked up once its panel is shown
};
const std::vector<PanelPart> kShownWithTheirPanel = {
    {"victory_panel", "bar_skill"}, {"victory_panel", "txt_coinV"},
    {"victory_panel", "coin_BGV"},  {"panel_gameOver", "bg_fall"},
    {"Panel_ADS", "bar_ads"},       {"Panel_loading", "img_loding_"}};

TEST_F(RideContent, EveryNamedObjectTheBehavioursLookUpIsThereWhenTheyLook) {
    testkit::Harness h;
    log::set_quiet(true);  // the probes before a panel opens warn, as they should
    for (const auto& l : kLevels) {
        SCOPED_TRACE(l.scene);
        load(h, l);
        World& w = h.world();
        // The world's search skips hidden objects, so this fails for an object that exists but
        // starts switched off.
        for (const auto& n : kShownWhileRiding) EXPECT_NE(w.find(n), nullptr) << n;

        // One of these texts sits in the closed victory panel, which is why the search that sees
        // hidden objects is used from here on.
        for (const char* n : {"txt_coin", "txt_coinV"})
            EXPECT_NE(component_on<Text>(h, n), nullptr) << n;
        for (const char* n :
             {"bar_target", "bar_petrol", "Lent", "bar_skill", "bar_ads", "img_loding_"}) {
            Image* im = component_on<Image>(h, n);
            // Fatal, because the next line reads through the pointer.
            ASSERT_NE(im, nullptr) << n;
            EXPECT_TRUE(im->filled) << n << " is a bar: its fill amount must show";
        }
        for (const char* n :
             {"flashmeter", "bg_P", "bg_W", "bg_G", "bg_fall", "coin_BG", "coin_BGV"})
            EXPECT_NE(component_on<Image>(h, n), nullptr) << n;
        // Chaser markers stay out of sight until a chaser colours them.
        for (const char* n : {"bg_P", "bg_W", "bg_G"})
            EXPECT_EQ(component_on<Image>(h, n)->color.a, 0) << n;

        // The panels start hidden, and what the behaviours find inside them is found once shown.
        for (const auto& p : kShownWithTheirPanel) {
            // Found through the harness, since the world's search would not see a closed panel.
            GameObject* panel = h.find(p.panel);
            ASSERT_NE(panel, nullptr) << p.panel;
            EXPECT_FALSE(panel->active_in_hierarchy()) << p.panel;
            EXPECT_EQ(w.find(p.name), nullptr) << p.name << " is found before its panel opens";
            panel->set_active(true);
            EXPECT_NE(w.find(p.name), nullptr) << p.name << " in " << p.panel;
            // Closed again because a panel may come up more than once in the table: victory_panel
            // has three rows, and the second would find it already open.
            panel->set_active(false);
        }
        for (const char* n :
             {"panel_Gift", "panel_star", "Panel_tapsell", "panel_Failure", "moeetxt"}) {
            ASSERT_NE(h.find(n), nullptr) << n;
            EXPECT_FALSE(h.find(n)->active_in_hierarchy()) << n;
        }
    }
}

TEST_F(RideContent, TheHudAnimatorsHaveTheParametersTheGameDrives) {
    testkit::Harness h;
    load(h, kLevels.front());
    // The kind is checked along with the name, as a trigger and a bool of the same name are driven
    // by different calls.
    struct Want {
        const char* object;
        const char* parameter;
        AnimParamKind kind;
    };
    for (const Want& want : {Want{"petrol_warning (1)", "idle", AnimParamKind::Bool},
                             Want{"coin_BG", "shake", AnimParamKind::Trigger},
                             Want{"coin_BGV", "shake", AnimParamKind::Trigger}}) {
        SCOPED_TRACE(want.object);
        GameObject* o = h.find(want.object);
        ASSERT_NE(o, nullptr);
        auto* a = o->get<Animator>();
        ASSERT_NE(a, nullptr);
        o->set_active(true);
        // An object is active in the hierarchy only if all its parents are. coin_BGV lies inside
        // the closed victory panel, so switching on the object alone would not be enough.
        for (GameObject* p = o->parent(); p; p = p->parent()) p->set_active(true);
        // The animator gets one frame while active before its controller is asked for.
        h.step(1);
        ASSERT_TRUE(a->has_controller());
        int p = a->controller_data()->param_index(want.parameter);
        // A missing parameter gives a negative index, which must not reach the params array below.
        ASSERT_GE(p, 0);
        EXPECT_EQ(a->controller_data()->params[p].kind, want.kind);
    }
}

TEST_F(RideContent, EverySoundTheRideAsksForIsInTheSoundManagersLists) {
    testkit::Harness h;
    for (const auto& l : kLevels) {
        SCOPED_TRACE(l.scene);
        load(h, l);
        auto managers = h.world().find_all<zulan::sound_manager>(true);
        ASSERT_EQ(managers.size(), 1u) << "one sound manager per ride scene";
        const auto& sm = *managers.front();
        // A name alone is not enough: an entry with no clip or with zero volume would be found by
        // the ride and still not be heard.
        auto has = [](const std::vector<zulan::effectsound>& list, const std::string& n) {
            return std::any_of(list.begin(), list.end(), [&](const auto& e) {
                return e.name == n && !e.clip.empty() && e.volome > 0;
            });
        };
        for (const auto& n : effect_names()) EXPECT_TRUE(has(sm.sounds, n)) << "effect " << n;
        for (const auto& n : voice_names()) EXPECT_TRUE(has(sm.dialogs, n)) << "voice line " << n;
        // Fatal, so that the first entry is read only when there is one.
        ASSERT_EQ(sm.musics.size(), 1u) << "every music entry plays the same chosen track";
        EXPECT_TRUE(sm.musics[0].loop);
        // The wheelie sounds are started on press and stopped on release: they must loop.
        for (const auto& r : kRides) {
            if (r == "shotormorgh") continue;  // also its horn: a loop would not end
            std::string n = r == "800" ? "800" : "zulan_" + r;
            // Takes the first entry of that name. The check after it must be fatal, because the
            // end iterator cannot be dereferenced.
            auto it = std::find_if(sm.sounds.begin(), sm.sounds.end(),
                                   [&](const auto& e) { return e.name == n; });
            ASSERT_NE(it, sm.sounds.end());
            EXPECT_TRUE(it->loop) << n;
        }
    }
}

// --- controls ----------------------------------------------------------------------------------

struct RidingButton {
    // The full path is used rather than the bare name, so a button moved out of its panel fails
    // the test.
    const char* path;
    const char* key;
    const char* press;
    const char* release;  // "" when only the press counts
};
// The wheelie buttons act on press and on release, while the brake and the horn act on press
// alone. Handler names are matched letter for letter, so their spelling here must stay that of the
// content.
const std::vector<RidingButton> kRidingButtons = {
    {"Canvas/panel_move/btn_tak1", "1", "btn_click_tak1", "btn_relise_tak1"},
    {"Canvas/panel_move/btn_tak2", "2", "btn_click_tak2", "btn_relise_tak2"},
    {"Canvas/panel_move/btn_tak3", "3", "btn_click_tak3", "btn_relise_tak3"},
    {"Canvas/panel_move/btn_break", "B", "btn_Break", ""},
    {"Canvas/panel_move/btn_beeb", "H", "btn_beeb", ""}};

void expect_level_manager_binding(const std::vector<Binding>& list, const std::string& handler,
                                  const std::string& where) {
    // Exactly one binding: none would leave the button dead, and two would act twice on a single
    // press. Being fatal, it also guards the reads of the first entry below.
    ASSERT_EQ(list.size(), 1u) << where;
    EXPECT_EQ(list[0].component, "Gamemanager") << where;
    EXPECT_EQ(list[0].handler, handler) << where;
    // The target is tested before its name is read, as a binding may point at nothing.
    ASSERT_TRUE(list[0].target) << where;
    EXPECT_EQ(list[0].target->name, "GameManager") << where;
}

TEST_F(RideContent, RidingButtonsWorkTheLevelManagerOnPressAndReleaseWithTheirDesktopKeys) {
    testkit::Harness h;
    for (const auto& l : kLevels) {
        SCOPED_TRACE(l.scene);
        load(h, l);
        for (const auto& b : kRidingButtons) {
            GameObject* o = h.find_path(b.path);
            ASSERT_NE(o, nullptr) << b.path;
            auto* button = o->get<Button>();
            ASSERT_NE(button, nullptr) << b.path;
            EXPECT_EQ(button->key, b.key) << b.path;
            EXPECT_TRUE(button->on_click.empty()) << b.path << ": a tap must not act twice";
            expect_level_manager_binding(button->on_press, b.press, b.path);
            // Tests the first character, so an empty string means that nothing may be bound to the
            // release.
            if (*b.release)
                expect_level_manager_binding(button->on_release, b.release, b.path);
            else
                EXPECT_TRUE(button->on_release.empty()) << b.path;
        }
    }
}

TEST_F(RideContent, EveryPanelHandlerHasItsButton) {
    testkit::Harness h;
    load(h, kLevels.front());
    struct Want {
        const char* panel;
        const char* handler;
    };
    // One handler may be wanted on several panels: btn_menu is asked for in three, and each of
    // them needs a button of its own.
    const std::vector<Want> wants = {
        {"victory_panel", "btn_contineo_"},    {"victory_panel", "btn_againe"},
        {"victory_panel", "btn_menu"},         {"panel_gameOver", "btn_againe"},
        {"panel_gameOver", "btn_menu"},        {"panel_Failure", "btn_againe"},
        {"panel_Failure", "btn_menu"},         {"Panel_ADS", "btn_Ads"},
        {"Panel_ADS", "btn_exit_petrol"},      {"panel_Gift", "closee_gift"},
        {"panel_star", "btn_yesstar"},         {"panel_star", "closestar"},
        {"Panel_tapsell", "Close_Tapsell_ads"}};
    for (const Want& want : wants) {
        GameObject* panel = h.find(want.panel);
        ASSERT_NE(panel, nullptr) << want.panel;
        bool found = false;
        // Walks the panel and everything below it with a stack instead of recursion. Children are
        // taken whether shown or not, which matters because these panels start hidden.
        std::vector<GameObject*> todo = {panel};
        while (!todo.empty()) {
            GameObject* o = todo.back();
            todo.pop_back();
            for (auto& c : o->children()) todo.push_back(c.get());
            auto* b = o->get<Button>();
            // Buttons with no click binding or with several are passed over, so they never count
            // as the one wanted.
            if (!b || b->on_click.size() != 1) continue;
            if (b->on_click[0].handler == want.handler) {
                expect_level_manager_binding(b->on_click, want.handler, o->path());
                // The walk goes on after a match, so every button in the panel with this handler
                // has its component and target checked.
                found = true;
            }
        }
        EXPECT_TRUE(found) << want.panel << " has no button for " << want.handler;
    }
}

// --- level wiring ------------------------------------------------------------------------------

TEST_F(RideContent, LevelManagerSpawnsFromTheTenRidesAndKnowsFourLanes) {
    testkit::Harness h;
    // Filled in the order of kLevels, which is story order, for the comparison after the loop.
    std::vector<float> lengths;
    for (const auto& l : kLevels) {
        SCOPED_TRACE(l.scene);
        load(h, l);
        auto* gm = component_on<zulan::Gamemanager>(h, "GameManager");
        auto* mm = component_on<zulan::motor_manager>(h, "GameManager");
        ASSERT_NE(gm, nullptr);
        ASSERT_NE(mm, nullptr);
        // The sizes must match before the loop indexes both lists side by side.
        ASSERT_EQ(mm->motors.size(), kRides.size());
        for (size_t i = 0; i < kRides.size(); ++i)
            EXPECT_EQ(mm->motors[i].name, "ride_" + kRides[i]) << "motorbike index " << i;
        EXPECT_FALSE(gm->Fait_boss);
        EXPECT_GT(gm->mount_target, 0);
        lengths.push_back(gm->mount_target);
        for (const auto* lanes : {&gm->waypoints, &gm->waypoints_800, &gm->waypoints_kav}) {
            ASSERT_EQ(lanes->size(), 4u);
            // Nearest lane first: lane "4" at the bottom of the road, then upward.
            for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ((*lanes)[i].y, -3.5f + float(i));
        }
        EXPECT_FLOAT_EQ(mm->postion_spawnmotor.y, gm->waypoints[0].y)
            << "the ride starts in its lane";
        ASSERT_EQ(gm->txt_victory.size(), 3u);
        for (const auto& t : gm->txt_victory) EXPECT_TRUE(t);
        for (const auto* o : {&gm->panel_move, &gm->Panel_bar, &gm->Level_up, &gm->victory_panel,
                              &gm->panel_gameOver, &gm->panel_Failure, &gm->Panel_ADS, &gm->moeetxt,
                              &gm->panel_Gift, &gm->panel_star, &gm->Panel_tapsell})
            EXPECT_TRUE(*o);
        for (const auto* t : {&gm->effect_moee, &gm->turbo_trile, &gm->effectfall, &gm->CoinV})
            EXPECT_NE(h.content().find_template(t->name), nullptr) << t->name;
        auto* cam = h.world().find_first<zulan::camera_Fallow>(true);
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(h.world().find_all<zulan::camera_Fallow>(true).size(), 1u)
            << "the rider steers the one following camera";
        EXPECT_NE(cam->object().get<Camera>(), nullptr);
    }
    // The story gets longer: a later level is never shorter than an earlier one.
    EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
}

TEST_F(RideContent, SpawnerTravelsWithTheCameraOverMarkersThatRunPastTheTarget) {
    testkit::Harness h;
    for (const auto& l : kLevels) {
        SCOPED_TRACE(l.scene);
        load(h, l);
        auto spawners = h.world().find_all<zulan::spawnObjects>(true);
        ASSERT_EQ(spawners.size(), 1u);
        const zulan::spawnObjects& sp = *spawners.front();
        bool under_camera = false;
        // Starts at the parent and climbs to the root, so the camera may be any number of levels
        // above the spawner.
        for (GameObject* p = sp.object().parent(); p; p = p->parent())
            under_camera = under_camera || p->get<zulan::camera_Fallow>() != nullptr;
        EXPECT_TRUE(under_camera) << "the spawner must travel with the rider";
        ASSERT_EQ(sp.points.size(), 4u);
        ASSERT_EQ(sp.Parent_objects.size(), 4u);
        // These points run from the top of the road down, the reverse of the level manager's
        // lanes: point 0 is at -0.5 and point 3 at -3.5. The parents are named "1" to "4", so the
        // bottom lane is "4" in both.
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(sp.points[i]);
            EXPECT_FLOAT_EQ(sp.points[i]->position().y, -0.5f - float(i));
            ASSERT_TRUE(sp.Parent_objects[i]);
            EXPECT_EQ(sp.Parent_objects[i]->name, std::to_string(i + 1));
        }
        // Collects pointers to references held by the spawner, so the list is built anew for each
        // level and not kept past the next load.
        std::vector<const TemplateRef*> refs = {&sp.coin, &sp.petrol, &sp.Police, &sp.Policemoving};
        for (const auto* list : {&sp.Cars, &sp.obstacles, &sp.peple}) {
            EXPECT_FALSE(list->empty());
            for (const auto& t : *list) refs.push_back(&t);
        }
        for (const auto* t : refs)
            EXPECT_NE(h.content().find_template(t->name), nullptr) << t->name;

        auto* box = sp.object().get<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->is_trigger);
        // The collider's centre is the object's position plus its offset, so the offset has to be
        // added before comparing heights.
        float box_y = sp.object().position().y + box->offset.y;
        // Far below any real position, so a level without markers fails the distance check below.
        float last_x = -1e9f;
        int markers = 0;
        for (GameObject* m : h.world().find_all_with_tag("Respawn", false)) {
            auto* mb = m->get<BoxCollider>();
            ASSERT_NE(mb, nullptr);
            float y = m->position().y;
            // Two boxes overlap in height when their centres are closer than half the sum of their
            // heights: with heights 2 and 4, anything under 3 apart. The spawner moves along the
            // road and would pass over or under a marker outside that band.
            EXPECT_LT(std::abs(y - box_y), (mb->size.y + box->size.y) / 2) << "marker out of reach";
            last_x = std::max(last_x, m->position().x);
            ++markers;
        }
        auto* gm = component_on<zulan::Gamemanager>(h, "GameManager");
        ASSERT_NE(gm, nullptr);
        // The last marker must lie more than 50 units beyond the target, so that the road ahead is
        // still being filled as the rider reaches it.
        EXPECT_GT(last_x, gm->mount_target + 50) << "waves stop before the target";
        // Asks for more than one marker per 40 units on average: a target of 400 needs at least
        // 11.
        EXPECT_GT(markers, int(gm->mount_target / 40));
    }
}

TEST_F(RideContent, PoliceAppearFromTheLevelsTheStoryGivesThem) {
    testkit::Harness h;
    struct Police {
        const char* scene;
        bool parked, driving;
    };
    // Rows follow kLevels one for one, as the loop uses the same index for both. A level added
    // there needs its row here at the same place.
    const std::vector<Police> table = {{"ride_1", false, false}, {"ride_2", false, false},
                                       {"ride_4", true, false},  {"ride_5", false, true},
                                       {"ride_7", false, false}, {"ride_12", true, true},
                                       {"ride_14", true, true}};
    for (size_t i = 0; i < kLevels.size(); ++i) {
        SCOPED_TRACE(kLevels[i].scene);
        // Fatal on a mismatch, since the flags would otherwise be compared with those of another
        // level.
        ASSERT_EQ(std::string(table[i].scene), kLevels[i].scene);
        load(h, kLevels[i]);
        auto* sp = h.world().find_first<zulan::spawnObjects>(true);
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(sp->isSpawnPolice, table[i].parked);
        EXPECT_EQ(sp->isSpawnPolicemoving, table[i].driving);
    }
}

// --- templates ---------------------------------------------------------------------------------

TEST_F(RideContent, EveryRideTemplateIsARiderWithATriggerBodyAndItsAnimator) {
    testkit::Harness h;
    for (const auto& key : kRides) {
        SCOPED_TRACE(key);
        // Spawned at -3.5, the height of the bottom lane, where a level starts its rider.
        GameObject* ride = h.world().spawn("ride_" + key, {0, -3.5f});
        ASSERT_NE(ride, nullptr);
        EXPECT_EQ(ride->tag, "Player");
        auto* p = ride->get<zulan::player>();
        ASSERT_NE(p, nullptr);
        EXPECT_GT(p->normal_speed, 0);
        EXPECT_GT(p->Max_Speed, p->normal_speed);
        EXPECT_GT(p->timehighSpeed, 0);
        EXPECT_GT(p->Petrol_use, 0);
        EXPECT_GT(p->damage_break, 0);
        EXPECT_LT(p->damage_break, 1) << "at least two brakes per level";
        EXPECT_GT(p->speed_Move, 0);
        EXPECT_GT(p->rayhit, 0);
        auto* box = ride->get<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->is_trigger);
        EXPECT_LT(box->size.x, 1.4f) << "the first wheelie widens the box to 1.4";
        auto* rb = ride->get<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->body_type, RigidbodyType::Kinematic);
        EXPECT_EQ(ride->get<SpriteRenderer>(), nullptr) << "lane layers reach only the children";
        // Every child must have a sprite renderer, but one resolver of the right category among
        // them is enough.
        bool hero = false;
        for (auto& c : ride->children()) {
            auto* sr = c->get<SpriteRenderer>();
            ASSERT_NE(sr, nullptr) << c->name;
            if (auto* res = c->get<SpriteResolver>()) hero = hero || res->category == "zulan";
        }
        EXPECT_TRUE(hero) << "the outfit is applied through a resolver of category \"zulan\"";
        auto* anim = ride->get<Animator>();
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(anim->controller, "ride_" + key);
        // The ride is removed and a frame stepped before the next is spawned, so two objects
        // tagged "Player" do not share the world.
        h.world().destroy(*ride);
        h.step(1);
    }
}

// Steps until the animator is in the state, at most a second of frames.
bool reaches(testkit::Harness& h, Animator& a, const char* state) {
    return h.step_until([&] { return a.is_in_state(state); }, 60);
}

TEST_F(RideContent, RideAnimatorsWheelieBrakeBackAndFallForGood) {
    testkit::Harness h;
    for (const auto& key : kRides) {
        SCOPED_TRACE(key);
        GameObject* ride = h.world().spawn("ride_" + key, {0, -3.5f});
        ASSERT_NE(ride, nullptr);
        // One frame for the animator to take up its controller and enter its first state.
        h.step(1);
        auto* a = ride->get<Animator>();
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->has_controller());
        EXPECT_TRUE(a->is_in_state("ride"));
        // Any of the three wheelie bools lifts the ride; it comes down once all are off.
        for (const char* tak : {"tak1", "tak2", "tak3"}) {
            // Each bool is raised and cleared by itself, so each one has to lift the ride without
            // help from the other two.
            a->set_bool(tak, true);
            EXPECT_TRUE(reaches(h, *a, "wheelie")) << tak;
            a->set_bool(tak, false);
            EXPECT_TRUE(reaches(h, *a, "ride")) << tak;
        }
        // The brake state carries state_break and ends by itself.
        const AnimationController* ctl = a->controller_data();
        int brake = ctl->state_index("break");
        // Guards the index into the states, as a controller without this state gives a negative
        // number.
        ASSERT_GE(brake, 0);
        const auto& behaviours = ctl->states[brake].behaviours;
        ASSERT_EQ(behaviours.size(), 1u);
        EXPECT_EQ(behaviours[0].type, "state_break");
        // Set once and never cleared here, unlike the bools: the way back to "ride" has to come
        // from the brake state itself.
        a->set_trigger("break");
        EXPECT_TRUE(reaches(h, *a, "break"));
        EXPECT_TRUE(reaches(h, *a, "ride")) << "the brake never ends";
        a->set_bool("damage", true);
        EXPECT_TRUE(reaches(h, *a, "damage"));
        a->set_bool("damage", false);
        EXPECT_TRUE(reaches(h, *a, "ride"));
        // A fall is final, whatever else is asked for afterwards.
        a->set_trigger("fall");
        EXPECT_TRUE(reaches(h, *a, "fall"));
        a->set_trigger("break");
        a->set_bool("tak1", true);
        // 90 frames is longer than the 60 that reaches() allows a change of state, so a way out of
        // the fall would have had time to show.
        h.step(90);
        EXPECT_TRUE(a->is_in_state("fall"));
        h.world().destroy(*ride);
        h.step(1);
    }
}

TEST_F(RideContent, EveryControllerInContentParsesCleanly) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(fs::path(ZULAN_CONTENT_DIR) / "animations")) {
        // Other files in the folder are skipped, while a new controller is covered as soon as it
        // is added, with no list to keep.
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream in(e.path());
        // Malformed JSON throws here and fails the test, so the parser below only meets
        // well-formed input.
        json j = json::parse(in);
        std::vector<std::string> errors;
        auto ctl =
            parse_animation_controller(j, e.path().stem().string(), e.path().string(), errors);
        EXPECT_NE(ctl, nullptr);
        // A controller can be returned and still have complaints, so the list is checked as well
        // as the pointer.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

// --- menu --------------------------------------------------------------------------------------

TEST_F(RideContent, TheNearMissFlashGoesByItself) {
    testkit::Harness h;
    GameObject* fx = h.world().spawn("fx_nearmiss", {0, 0});
    ASSERT_NE(fx, nullptr);
    // The reference turns false once the object is gone, whereas the raw pointer would dangle and
    // could not be tested.
    Ref<GameObject> ref = fx->ref();
    h.step(30);
    EXPECT_TRUE(ref) << "shown for a moment";
    // 30 and 40 frames make 70, a little over a second, which leaves ten frames of slack past the
    // one-second mark.
    h.step(40);
    EXPECT_FALSE(ref) << "gone after a second";
}

}  // namespace
