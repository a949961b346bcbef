// The device back key, every player's main way out on a phone, walked over every scene of the
// build list and over the panels and dialogs those scenes open: it always does something the
// player sees (closes the thing on top, pauses, or leaves), never nothing, and on a panel it
// closes that panel, only that one, and stays in the scene.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"

using namespace zl;

namespace {

struct BackKeyWalk : ::testing::Test {
    void SetUp() override { zulan::register_game_types(Registry::global()); }
    void TearDown() override { log::set_quiet(false); }

    // What the player can tell apart: the scene, whether the clock runs, and what shows.
    static std::string seen(testkit::Harness& h) {
        std::string s = h.world().scenes().active_name();
        s += h.world().time().time_scale == 0 ? " paused|" : " running|";
        std::set<std::string> shown;
        h.world().walk([&](GameObject& o) {
            if (!o.active_in_hierarchy()) return false;
            shown.insert(o.path());
            return true;
        });
        for (const auto& p : shown) s += p + "|";
        return s;
    }
    static bool shown(testkit::Harness& h, const std::string& path) {
        GameObject* o = h.find_path(path);
        return o && o->active_in_hierarchy();
    }
};

TEST_F(BackKeyWalk, EveryScenesBackKeyDoesSomething) {
    testkit::Harness probe;
    std::vector<std::string> scenes;
    for (const SceneInfo& s : probe.content().build_list())
        if (s.exists) scenes.push_back(s.name);
    ASSERT_GT(scenes.size(), 40u);
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        testkit::Harness h;
        h.store().set_int("story", 1);
        h.store().set_int("tutrial_shop", 1);
        log::set_quiet(true);
        ASSERT_TRUE(h.load(name));
        h.step(150);
        const std::string before = seen(h);
        h.back_key();
        h.step(90);
        EXPECT_NE(seen(h), before) << "the back key did nothing";
    }
}

struct PanelCase {
    const char* scene;
    std::vector<std::string> taps;  // what opens it
    const char* panel;              // closed by one press, the scene stays
    const char* stays;              // shown under it, still shown after ("" for none)
};

TEST_F(BackKeyWalk, OnAPanelItClosesThatPanelOnly) {
    const std::vector<PanelCase> cases = {
        {"menu", {"Canvas/panel_buttns/btn_play"}, "Canvas/panel_choose", ""},
        {"menu",
         {"Canvas/panel_buttns/btn_play", "Canvas/panel_choose/card_story"},
         "Canvas/Panel_map",
         ""},
        {"menu", {"Canvas/panel_buttns/btn_setting"}, "Canvas/panel_setting", ""},
        {"menu", {"Canvas/panel_buttns/btn_wheel"}, "Canvas/wheel_luky", ""},
        {"menu", {"Canvas/panel_buttns/btn_louk"}, "Canvas/panel_louk", ""},
        {"menu", {"Canvas/panel_buttns/btn_us"}, "Canvas/us", ""},
        {"menu", {"back"}, "Canvas/panel_exit", ""},
        {"shop",
         {"Canvas/garage/btn_next", "Canvas/garage/btn_buy"},
         "Canvas/garage/border_shop/panel_cheakPerches",
         ""},
        {"shop", {"Canvas/garage/btn_special"}, "Canvas/garage/panel_vije", ""},
        {"shop",
         {"Canvas/garage/btn_special", "Canvas/garage/panel_vije/card/slots/slot3"},
         "Canvas/garage/panel_noCoin",
         "Canvas/garage/panel_vije"},
        {"shop",
         {"Canvas/garage/tabs/tab_cloths", "Canvas/garage/panel_T_shirt/btn_next_cloths",
          "Canvas/garage/panel_T_shirt/btn_buy_cloths"},
         "Canvas/garage/border_shop/panel_cloths_confirm",
         "Canvas/garage/panel_T_shirt"},
        {"menu_scores",
         {"Canvas/tab_2", "Canvas/page_board/board/btn_register"},
         "Canvas/panel_display",
         "Canvas/page_board"},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.panel);
        testkit::Harness h;
        h.store().set_int("story", 1);
        h.store().set_int("tutrial_shop", 1);
        h.store().set_int("tutrial_cloths", 1);
        log::set_quiet(true);
        ASSERT_TRUE(h.load(c.scene));
        h.step(150);
        for (const std::string& tap : c.taps) {
            if (tap == "back")
                h.back_key();
            else
                ASSERT_TRUE(h.click_button(tap)) << tap;
            h.step(40);
        }
        ASSERT_TRUE(shown(h, c.panel));
        h.back_key();
        h.step(30);
        EXPECT_FALSE(shown(h, c.panel));
        if (*c.stays) {
            EXPECT_TRUE(shown(h, c.stays));
        }
        EXPECT_EQ(h.world().scenes().active_name(), c.scene);
        EXPECT_FALSE(shown(h, "Canvas/Panel_loading")) << "it did not leave as well";
    }
}

// A story ride: the back key pauses and resumes while it runs; once it has ended it works the
// end panel (the crash panel leaves for the menu).
TEST_F(BackKeyWalk, ARidePausesAndItsCrashPanelLeaves) {
    testkit::Harness h;
    log::set_quiet(true);
    ASSERT_TRUE(h.load("ride_1"));
    h.step(120);
    auto* gm = h.world().find_first<zulan::Gamemanager>();
    ASSERT_NE(gm, nullptr);
    h.back_key();
    h.step(2);
    EXPECT_TRUE(gm->paused);
    h.back_key();
    h.step(2);
    EXPECT_FALSE(gm->paused);
    ASSERT_NE(gm->player.get(), nullptr);
    gm->player.get()->isfall = true;
    gm->game_over();
    h.step(2);
    h.back_key();
    ASSERT_TRUE(h.step_until([&] { return h.world().scenes().active_name() == "menu"; }, 120));
}

}  // namespace
