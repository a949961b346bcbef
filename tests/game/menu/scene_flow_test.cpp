// A player walking the game's scenes through their buttons, and every row of the scene-flow
// table whose source scene is made: each reaches its target, or, where the target scene is not
// made yet, logs one line and lands on the menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/menu/menu_manager.hpp"

using namespace zl;

namespace {

// Drives whole scenes through a test harness, either by tapping buttons by path or by calling a
// component's handler by name, then steps the world and checks which scene is active. The helpers
// return a plain yes or no, so each test decides whether a missing scene, button or handler is a
// failure or a reason to skip. Progress is set up through the harness store, under the keys
// "story" and "level", before the menu is loaded.
class SceneFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        log::reset_counts();
    }
    // A scene can be listed in the content and still have no file, so both an unknown name and a
    // listed scene whose exists flag is off give false.
    static bool made(testkit::Harness& h, const std::string& name) {
        const SceneInfo* s = h.content().scene_by_name(name);
        return s && s->exists;
    }
    static bool made(testkit::Harness& h, int index) {
        const SceneInfo* s = h.content().scene_by_index(index);
        return s && s->exists;
    }
    // The first component of the named type in the scene.
    static Component* find_type(testkit::Harness& h, std::string_view type) {
        Component* found = nullptr;
        h.world().walk([&](GameObject& o) {
            // The guard keeps the first match even if the walk calls back again after it.
            if (!found) found = o.get_by_type_name(type);
            return !found;
        });
        return found;
    }
    // Calls a named handler of the first component of a type, as a bound button would.
    static bool call(testkit::Harness& h, std::string_view type, std::string_view handler,
                     HandlerArg arg = {}) {
        // Goes straight to the handler, so no button has to be visible. True means only that the
        // handler was found and called; where it leads is for the caller to check.
        Component* c = find_type(h, type);
        if (!c) return false;
        const HandlerInfo* hd = c->type()->handler(handler);
        if (!hd) return false;
        hd->call(*c, arg);
        return true;
    }
    static bool tap(testkit::Harness& h, std::string_view path) {
        // The result is that of the click alone. The 40 steps that follow let the panel or scene
        // it opens appear before the next tap looks for it.
        bool ok = h.click_button(path);
        h.step(40);
        return ok;
    }
};

TEST_F(SceneFlow, AFreshPlayerGoesFromTheMenuThroughTheOpeningStoryIntoTheFirstRide) {
    testkit::Harness h;
    ASSERT_TRUE(made(h, "story")) << "the opening story is listed but has no file";
    ASSERT_TRUE(h.load("menu"));
    h.step(60);
    ASSERT_TRUE(tap(h, "Canvas/panel_buttns/btn_play"));
    ASSERT_TRUE(tap(h, "Canvas/panel_choose/card_story"));
    ASSERT_TRUE(tap(h, "Canvas/Panel_map/map_view/continer/level_0"));
    ASSERT_EQ(h.world().scenes().active_name(), "story");
    // Page through the story with its button until the first ride opens.
    for (int page = 0; page < 20 && h.world().scenes().active_index() != 2; ++page) {
        // Looked up anew each round, since the scene may have changed during the last 90 steps.
        // Inactive objects count, so a button hidden for a moment is waited for, not reported as
        // missing.
        GameObject* next = h.world().find_including_inactive("btn_next");
        ASSERT_NE(next, nullptr);
        if (next->active_in_hierarchy()) h.tap(*next);
        h.step(90);
    }
    // The loop also ends after 20 rounds without arriving, so this check decides whether the ride
    // was reached.
    EXPECT_EQ(h.world().scenes().active_index(), 2);
    EXPECT_TRUE(h.store().has("story")) << "the story is marked as seen";
    // Back on the menu, Start now opens the map, and its first entry the first ride.
    h.world().scenes().load("menu");
    h.step(60);
    ASSERT_TRUE(tap(h, "Canvas/panel_buttns/btn_play"));
    ASSERT_TRUE(tap(h, "Canvas/panel_choose/card_story"));
    ASSERT_TRUE(h.click_button("Canvas/Panel_map/map_view/continer/level_0"));
    EXPECT_TRUE(h.step_until([&] { return h.world().scenes().active_index() == 2; }, 120));
}

TEST_F(SceneFlow, TheMapOpensTheSceneOfTheEntryTapped) {
    testkit::Harness h;
    h.store().set_int("story", 1);
    h.store().set_int("level", 5);
    ASSERT_TRUE(h.load("menu"));
    h.step(60);
    ASSERT_TRUE(tap(h, "Canvas/panel_buttns/btn_play"));
    ASSERT_TRUE(tap(h, "Canvas/panel_choose/card_story"));
    // Map entries sit two below their scene index: level_0 opens scene 2, so level_5 opens scene
    // 7.
    ASSERT_TRUE(h.click_button("Canvas/Panel_map/map_view/continer/level_5"));
    // Checked before the test steps on, while the menu is still the active scene and the panel can
    // be found.
    EXPECT_TRUE(h.find_path("Canvas/Panel_loading")->active_self());
    ASSERT_TRUE(h.step_until([&] { return h.world().scenes().active_index() != 0; }, 120));
    EXPECT_EQ(h.world().scenes().active_index(), 7);
}

TEST_F(SceneFlow, WithLevelTwentySavedEveryMadeSceneUpToIndexTwentyTwoOpensFromTheMap) {
    // Used only to look up which scenes are made. Each entry then gets its own harness, so no
    // scene or saved progress carries over.
    testkit::Harness h0;
    for (int i = 0; i <= 20; ++i) {
        if (!made(h0, i + 2)) continue;
        SCOPED_TRACE(h0.content().scene_by_index(i + 2)->name);
        testkit::Harness h;
        h.store().set_int("story", 1);
        h.store().set_int("level", 20);
        ASSERT_TRUE(h.load("menu"));
        h.step(30);
        auto* mm = h.world().find_first<zulan::menu_manager>(true);
        // Opens the map directly, without the play and story card taps that the tests above go
        // through.
        mm->Show_map();
        h.step(30);
        // An entry scrolled out of sight is dragged into view first, as a player would.
        GameObject& entry = *mm->levels[i];
        const float screen_w = h.world().input().screen_size.x;
        // At most four drags of 300 pixels each. If the map follows the finger one to one, an
        // entry at x = -500 goes to -200, then to 100, which is past the 60 pixel margin, and the
        // third round breaks out.
        for (int drag = 0; drag < 4; ++drag) {
            const float x = h.screen_point_of(entry).x;
            if (x > 60 && x < screen_w - 60) break;
            const float dx = x < 60 ? 300.0f : -300.0f;
            const int64_t id = 50 + drag;
            Vec2 at{screen_w / 2, 360};
            h.touch_begin(id, at);
            h.step(1);
            // Ten moves of 30 pixels with a step after each, so the drag arrives as gradual
            // movement over several frames and not as one jump.
            for (int k = 0; k < 10; ++k) {
                at.x += dx / 10;
                h.touch_move(id, at);
                h.step(1);
            }
            h.touch_end(id);
            h.step(60);
        }
        h.tap(entry);
        ASSERT_TRUE(h.step_until([&] { return h.world().scenes().active_index() != 0; }, 240));
        // Scenes that move on by themselves (a cinematic) may already be further along.
        EXPECT_GE(h.world().scenes().active_index(), i + 2);
    }
}

// One transition: act sets it off in the loaded source scene and returns false if its button or
// handler is missing. Rows whose act only returns true are for scenes that move on by themselves.
struct FlowRow {
    const char* row;
    std::string from;  // the scene the row starts in
    std::function<bool(testkit::Harness&)> act;
    std::string to;  // a scene name
};

TEST_F(SceneFlow, EveryRowOfTheFlowTableThatExistsReachesItsTargetOrTheMenu) {
    auto by_name = [](const char* type, const char* handler, HandlerArg arg = {}) {
        // Captures by copy because the returned function is called long after by_name has
        // returned. The two names stay valid as they are string literals.
        return [=](testkit::Harness& h) { return call(h, type, handler, arg); };
    };
    const FlowRow rows[] = {
        {"end_level to menu", "the_end", [](testkit::Harness&) { return true; }, "menu"},
        {"Gamemanager.btn_menu", "ride_1", by_name("Gamemanager", "btn_menu"), "menu"},
        {"border_manager.Menu", "menu_scores", by_name("border_manager", "Menu"), "menu"},
        {"LoukLevels back key", "menu_scores",
         [](testkit::Harness& h) {
             h.back_key();
             return true;
         },
         "menu"},
        {"menu_manager.scoreMode", "menu",
         [](testkit::Harness& h) {
             return tap(h, "Canvas/panel_buttns/btn_play") &&
                    tap(h, "Canvas/panel_choose/card_score");
         },
         "menu_scores"},
        {"gamemanager2.Menu", "score_1", by_name("gamemanager2", "Menu"), "menu_scores"},
        {"border_manager.shop", "menu_scores", by_name("border_manager", "shop"), "shop"},
        {"gamemanager2.Shop", "score_1", by_name("gamemanager2", "Shop"), "shop"},
        {"main_menu.openshop", "menu", by_name("main_menu", "openshop"), "shop"},
        {"menu_manager.shop", "menu",
         [](testkit::Harness& h) { return tap(h, "Canvas/panel_buttns/btn_shop"); }, "shop"},
        {"main_menu.startgame", "menu", by_name("main_menu", "startgame"), "ride_1"},
        {"nextscean_cinamtic", "cinematic_2", [](testkit::Harness&) { return true; }, "ride_13"},
        {"Gamemanager.btn_contineo_", "ride_1", by_name("Gamemanager", "btn_contineo_"), "ride_2"},
        {"Gamemanager.btn_againe", "ride_2", by_name("Gamemanager", "btn_againe"), "ride_2"},
        {"gamemanager2.reset", "score_1", by_name("gamemanager2", "reset"), "score_1"},
        {"LoukLevels.Btn_Levels", "menu_scores", by_name("LoukLevels", "Btn_Levels", "score_1"),
         "score_1"},
    };
    for (const FlowRow& r : rows) {
        SCOPED_TRACE(r.row);
        testkit::Harness h;
        // Marks the opening story as seen; without this key the first map entry leads to the story
        // scene, as the fresh player test shows.
        h.store().set_int("story", 1);
        if (!made(h, r.from)) continue;
        ASSERT_TRUE(h.load(r.from));
        // Must stay shorter than the time a scene that moves on by itself takes to leave, or the
        // root object taken below would belong to the next scene.
        h.step(30);
        // A root object of the old scene: gone once the scene has switched (also when the row
        // reloads the same scene).
        ASSERT_FALSE(h.world().roots().empty());
        Ref<GameObject> old = h.world().roots().front()->ref();
        ASSERT_TRUE(r.act(h)) << "the row's button or handler is missing";
        // A row with an unmade target is still run, and is expected to land on the menu.
        const std::string want = made(h, r.to) ? r.to : "menu";
        const int from_index = h.world().scenes().active_index();
        // Both conditions are needed. For Gamemanager.btn_againe the active name is ride_2 before
        // and after, so the name alone would pass without any reload. The limit of 480 steps
        // leaves room for the scenes that move on by themselves.
        bool reached =
            h.step_until([&] { return !old && h.world().scenes().active_name() == want; }, 60 * 8);
        EXPECT_TRUE(reached) << "at \"" << h.world().scenes().active_name() << "\" (from index "
                             << from_index << "), wanted \"" << want << "\"";
    }
}

}  // namespace
