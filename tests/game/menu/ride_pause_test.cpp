// The device back key in a story ride, and the panels after a victory, on the shipped ride
// levels: the ride pauses (clock, sounds, controls, swipes), resumes, starts over or goes to the
// menu from the pause panel; the rating panel after a won level steps in front of the victory
// panel one at a time.
#include <gtest/gtest.h>

#include "engine/audio/audio_system.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/text/digits.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"

using namespace zl;
using zulan::Gamemanager;

namespace {

// The tests drive shipped ride levels frame by frame and compare the manager's flags, the world
// clock, the audio system and the panels before and after a pause or a win. A test builds its own
// harness, so a saved state or a stopped clock does not reach the next one. The fixture registers
// the game's types before a level is loaded, then hands out the level's manager as a reference
// into the harness's world. That reference is good only while the harness lives and the same scene
// stays loaded.
class RidePause : public ::testing::Test {
  protected:
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        log::reset_counts();
    }
    Gamemanager& ride(testkit::Harness& h, int build_index) {
        EXPECT_TRUE(h.load(build_index));
        h.step(60);
        auto* gm = h.world().find_first<Gamemanager>(true);
        EXPECT_NE(gm, nullptr);
        return *gm;
    }
    // A name that finds nothing counts as hidden, which suits the pause panel: it is not in the
    // HUD until the first pause. A panel that is itself on but sits under a switched-off parent is
    // hidden too.
    static bool shown(testkit::Harness& h, const char* name) {
        GameObject* o = h.find(name);
        return o && o->active_in_hierarchy();
    }
};

TEST_F(RidePause, TheBackKeyStopsTheRideAndTheRiderHearsNothingUntilItGoesOn) {
    testkit::Harness h;
    Gamemanager& gm = ride(h, 2);
    auto* rider = gm.player.get();
    ASSERT_NE(rider, nullptr);
    auto* audio = h.world().system<AudioSystem>();
    ASSERT_NE(audio, nullptr);
    // Taken before the pause as the baseline. The later equality check on a float is exact on
    // purpose: a bar that stands still is not written at all.
    const float fill = gm.bar_target->fill_amount;

    h.back_key();
    h.step(1);
    EXPECT_TRUE(gm.paused);
    EXPECT_EQ(h.world().time().time_scale, 0);
    EXPECT_TRUE(audio->paused());
    EXPECT_TRUE(shown(h, "Panel_pause"));
    EXPECT_FALSE(shown(h, "panel_move")) << "no riding buttons";

    // A swipe and a lane key while paused change nothing; the bar stands still.
    const int lane = rider->indexWaypoint;
    const int64_t id = 7;
    // A downward drag of 300 units. Frames pass between begin, move and end, so the input code
    // gets to see the separate phases and not one merged event.
    h.touch_begin(id, {900, 200});
    h.step(1);
    h.touch_move(id, {900, 500});
    h.step(1);
    h.touch_end(id);
    // The key is held for 30 frames and then released with two more to follow, so a lane change
    // delayed until the release would be caught as well.
    h.key_down("Up");
    h.step(30);
    h.key_up("Up");
    h.step(2);
    EXPECT_EQ(rider->indexWaypoint, lane);
    EXPECT_EQ(gm.bar_target->fill_amount, fill);

    h.back_key();
    h.step(1);
    EXPECT_FALSE(gm.paused);
    EXPECT_EQ(h.world().time().time_scale, 1);
    EXPECT_FALSE(audio->paused());
    EXPECT_FALSE(shown(h, "Panel_pause"));
    EXPECT_TRUE(shown(h, "panel_move"));
    h.step(30);
    EXPECT_GT(gm.bar_target->fill_amount, fill) << "the ride goes on";
}

TEST_F(RidePause, ThePausePanelResumesStartsOverOrGoesToTheMenu) {
    struct Case {
        const char* button;
        const char* scene;
    };
    // A new harness for every button, because two of the three replace the scene that the next
    // case would need.
    for (const Case& c : {Case{"Panel_pause/card/btn_resume", "ride_1"},
                          Case{"Panel_pause/card/btn_retry", "ride_1"},
                          Case{"Panel_pause/card/btn_menu", "menu"}}) {
        SCOPED_TRACE(c.button);
        testkit::Harness h;
        Gamemanager& gm = ride(h, 2);
        gm.btn_pause();
        h.step(1);
        // Dropping 12 characters removes "Panel_pause/", so "Panel_pause/card/btn_resume" becomes
        // "card/btn_resume", the path as seen from the panel itself.
        GameObject* b = h.find("Panel_pause")->find_child(std::string(c.button).substr(12));
        ASSERT_NE(b, nullptr);
        h.tap(*b);
        h.step(2);
        EXPECT_EQ(h.world().scenes().active_name(), c.scene);
        EXPECT_EQ(h.world().time().time_scale, 1) << "the clock runs again";
        EXPECT_FALSE(h.world().system<AudioSystem>()->paused());
        // The manager is looked up afresh: after a restart the reference taken above belongs to a
        // scene that is gone, and in the menu there may be none to ask.
        if (auto* again = h.world().find_first<Gamemanager>(true)) {
            EXPECT_FALSE(again->paused);
        }
    }
}

TEST_F(RidePause, TheHudPauseButtonPausesToo) {
    testkit::Harness h;
    Gamemanager& gm = ride(h, 2);
    ASSERT_TRUE(h.click_button("Canvas/panel_move/btn_pause"));
    h.step(1);
    EXPECT_TRUE(gm.paused);
    EXPECT_TRUE(shown(h, "Panel_pause"));
    GameObject* resume = h.find("Panel_pause")->find_child("card/btn_resume");
    ASSERT_NE(resume, nullptr);
    h.tap(*resume);
    h.step(1);
    EXPECT_FALSE(gm.paused);
}

TEST_F(RidePause, NoPauseOnceTheRideHasEnded) {
    testkit::Harness h;
    Gamemanager& gm = ride(h, 2);
    gm.bar_target->fill_amount = 1;
    h.step(2);
    ASSERT_TRUE(gm.isvictory);
    h.back_key();
    h.step(1);
    // The back key on a won ride goes on to the next scene, which may already have replaced
    // this one: the level manager is looked up again, never kept.
    auto* now = h.world().find_first<Gamemanager>(true);
    EXPECT_TRUE(now == nullptr || !now->paused);
    EXPECT_FALSE(shown(h, "Panel_pause"));
}

TEST_F(RidePause, TheRatingPanelStepsInFrontOfTheVictoryPanelAndHandsBack) {
    testkit::Harness h;
    Gamemanager& gm = ride(h, 6);  // a level that asks for a rating
    gm.bar_target->fill_amount = 1;
    h.step(2);
    ASSERT_TRUE(shown(h, "victory_panel"));
    h.step(200);  // the three-second skill phase
    EXPECT_TRUE(shown(h, "panel_star"));
    EXPECT_FALSE(shown(h, "victory_panel")) << "one panel at a time";
    gm.closestar();
    h.step(2);
    EXPECT_FALSE(shown(h, "panel_star"));
    EXPECT_TRUE(shown(h, "victory_panel"));
    // Its numbers read in Persian digits.
    for (const char* t : {"txt_coin", "txt_lvl", "txt_run", "txt_tak"}) {
        GameObject* o = h.find(t);
        ASSERT_NE(o, nullptr) << t;
        const std::string& s = o->get<Text>()->text;
        // Converting a text that has no Latin digits leaves it as it was, so equality proves there
        // are none. A text of "12" would turn into "۱۲" and fail.
        EXPECT_EQ(s, persian_digits(s)) << t << " shows Latin digits: " << s;
    }
}

}  // namespace
