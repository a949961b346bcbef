// After the ride: the fall seen before its panel and a one-tap restart, the finish panel with the
// run's time, XP, coins, the best and the stars, its retry that keeps the next level from
// loading, panels clear of the bike, and controls held through a level load.
#include <cmath>
#include <string>

#include "engine/render/camera.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/score/Losgame.hpp"
#include "tests/game/score/score_fixture.hpp"

using namespace score_test;

namespace {

// These tests take a run to one of its two ends, a fall or the finish line, and check the panels,
// the saved progress and the level that is loaded afterwards. fall() and cross_line() bring on
// those ends without any riding, and the tests write `run_time` directly to choose how good the
// run was. Values that count as the state before the run, such as the saved best, have to be in
// the store before cross_line(), because finishing compares with them and may overwrite them.
// overlaps_bike() then tells whether a panel hides the bike on screen.
struct Results : ScoreLevel {
    zl::GameObject& panel(const char* name) { return *h.find(name); }
    // Reads a label by its path below the finish panel. A missing child or Text gives "(none)", so
    // the comparison fails with a readable value instead of a crash.
    std::string text(const char* path) {
        zl::GameObject* o = h.find("effect_win")->find_child(path);
        auto* t = o ? o->get<zl::Text>() : nullptr;
        return t ? t->text : std::string("(none)");
    }
    // The line is brought to the bike, not the bike to the line, so the bike's motion is left as
    // it was. Two steps let the contact be seen and the panel open. A failed ASSERT here leaves
    // just this helper, not the calling test.
    void cross_line() {
        zl::GameObject* line = h.find("triger");
        ASSERT_NE(line, nullptr);
        line->set_position(bike_object()->position() + zl::Vec2{0, 1});
        h.step(2);
    }
    void fall() {
        zl::GameObject* head = bike_object()->find_child("head");
        ASSERT_NE(head, nullptr);
        zl::GameObject* ground = h.world().find_with_tag("ground", false);
        ASSERT_NE(ground, nullptr);
        // The rider's head on the ground: what the fall detector hears.
        head->get<zulan::Losgame>()->on_trigger_enter(*ground->get<zl::Collider>());
    }
    // The bike's box (rider's head included) on screen against a panel's, in canvas units.
    bool overlaps_bike(zl::GameObject& ui) {
        zl::Camera* cam = zl::Camera::main(h.world());
        const zl::Vec2 screen = h.world().input().screen_size;
        zl::Vec2 p = bike_object()->position();
        // The low left corner of the box: one unit behind the bike's position and 0.4 below it.
        // The opposite corner is one unit ahead and 1.7 up, which takes in the rider.
        zl::Vec2 a = zl::screen_to_canvas(h.world(),
                                          cam->world_to_screen(p + zl::Vec2{-1.0f, -0.4f}, screen));
        zl::Vec2 b =
            zl::screen_to_canvas(h.world(), cam->world_to_screen(p + zl::Vec2{1.0f, 1.7f}, screen));
        zl::Rect r;
        // A panel whose rectangle can't be found counts as overlapping, so that the tests
        // expecting no overlap fail instead of passing unnoticed.
        if (!zl::element_rect(ui, r)) return true;
        // The boxes are apart if one lies wholly to one side of the other. A bike ending at x 90
        // is clear of a panel starting at 100; one ending at exactly 100 counts as overlapping.
        return !(b.x < r.x || a.x > r.x + r.w || b.y < r.y || a.y > r.y + r.h);
    }
};

TEST_F(Results, TheFallIsSeenBeforeItsPanelAndOneTapRestartsAtOnce) {
    settle();
    fall();
    // Stops three frames short of the delay. The six frames stepped next end about three past it,
    // so the panel has to open within that narrow window.
    h.step(int(zulan::gamemanager2::kFallPanelDelay * 60) - 3);
    EXPECT_FALSE(panel("Panel_ADS").active_self()) << "the crash is on show first";
    h.step(6);
    ASSERT_TRUE(panel("Panel_ADS").active_self());
    EXPECT_FALSE(overlaps_bike(panel("Panel_ADS"))) << "the panel covers the fallen bike";
    // The restarted level has the same scene name, so the name can't prove a restart. This ref
    // goes false when the old manager's object is destroyed, which does.
    auto old_manager = gm().object().ref();
    h.key_down("R");
    h.step(1);
    h.key_up("R");
    h.step(2);
    EXPECT_FALSE(old_manager) << "the level starts over on the tap, no countdown";
    EXPECT_EQ(h.world().scenes().active_name(), "score_1");
}

TEST_F(Results, TheRunsClockStopsAtAFallAndGoesOnAfterTheContinue) {
    settle();
    h.step(60);
    // The 60 frames are one second of the 2.5 expected below; the rest went by during settle().
    const float ridden = gm().run_time;
    EXPECT_NEAR(ridden, 2.5f, 0.1f) << "the clock counts from the start of the level";
    fall();
    h.step(60);
    EXPECT_FLOAT_EQ(gm().run_time, ridden) << "no clock while the rider is down";
    h.store().set_int("coin", 200);
    gm().ADS_Click();
    h.step(60);
    // The clock goes on from where it stopped: one second more, give or take three frames, with
    // the time spent down left out.
    EXPECT_NEAR(gm().run_time, ridden + 1, 0.05f);
    fall();
    h.step(int(zulan::gamemanager2::kFallPanelDelay * 60) + 2);
    EXPECT_TRUE(panel("Panel_ADS").active_self()) << "a second fall opens the panel again";
}

TEST_F(Results, TheFinishPanelShowsTheRunAndStarsFromTheLevelsTimeTargets) {
    settle();
    // Asserted, not just expected, because both entries are indexed below.
    ASSERT_EQ(gm().star_times.size(), 2u) << "score_1 sets its time targets";
    struct Case {
        float seconds;
        int stars;
    };
    const float t3 = gm().star_times[0], t2 = gm().star_times[1];
    // Each target is inclusive: a time equal to it still earns its stars, and a tenth of a second
    // more costs one.
    for (Case c : {Case{t3, 3}, Case{t3 + 0.1f, 2}, Case{t2, 2}, Case{t2 + 0.1f, 1}})
        EXPECT_EQ(zulan::gamemanager2::stars_for(c.seconds, gm().star_times), c.stars) << c.seconds;
    EXPECT_EQ(zulan::gamemanager2::stars_for(5, {}), 1) << "no targets: one star";

    // 33.25 lies halfway between two tenths and has to show as 33.3, so this value also checks how
    // the panel rounds.
    h.store().set_float(zulan::gamemanager2::best_key(1), 33.25f);
    const int xp = h.store().get_int("XP");
    gm().Manager_coin();
    gm().Manager_coin();
    // Raised after the level began, so the panel must show the 7 gained in this run and not the
    // whole saved sum.
    h.store().set_int("XP", xp + 7);
    // Slower than the saved 33.25, so the best must stay, and 41.26 shows as 41.3.
    gm().run_time = 41.26f;
    cross_line();
    ASSERT_TRUE(panel("effect_win").active_self());
    EXPECT_EQ(text("results/txt_time"), "۴۱٫۳");
    EXPECT_EQ(text("results/txt_best"), "۳۳٫۳") << "the best before this run";
    EXPECT_EQ(text("results/txt_xp"), "۷");
    EXPECT_EQ(text("results/txt_coins"), "۲");
    EXPECT_FLOAT_EQ(h.store().get_float(zulan::gamemanager2::best_key(1)), 33.25f)
        << "a slower run keeps the best";
    EXPECT_EQ(zulan::gamemanager2::best_stars(h.world(), 1),
              zulan::gamemanager2::stars_for(41.26f, gm().star_times))
        << "the stars are saved beside the best";
    EXPECT_FALSE(overlaps_bike(panel("effect_win"))) << "the panel covers the bike";
    // The bike brakes to a stop under a camera that stays on it.
    h.step(90);
    // The speed is taken without its sign, so rolling backwards would fail as well.
    EXPECT_LT(std::abs(frame_body().velocity().x), 0.5f);
    // Asked again because the bike has rolled on and the camera with it since the panel opened.
    EXPECT_FALSE(overlaps_bike(panel("effect_win")));
}

TEST_F(Results, AFasterRunIsTheNewBestAndRetryKeepsTheNextLevelFromLoading) {
    settle();
    h.store().set_float(zulan::gamemanager2::best_key(1), 50);
    gm().run_time = 45;
    const int index = h.world().scenes().active_index();
    cross_line();
    // One frame added to 45 would already break this match, so the run has to be saved with the
    // time it had when the line was met.
    EXPECT_FLOAT_EQ(h.store().get_float(zulan::gamemanager2::best_key(1)), 45);
    // The store holds 45 by now, while the panel still shows the 50 that was beaten.
    EXPECT_EQ(text("results/txt_best"), "۵۰٫۰");
    h.step(60);
    ASSERT_TRUE(h.click_button("btn_retry"));
    // Four seconds give a next level that was still due to load the time to appear and change the
    // index.
    h.step(60 * 4);
    EXPECT_EQ(h.world().scenes().active_index(), index) << "retry rides the same level again";
    EXPECT_TRUE(h.store().has("indexScean" + std::to_string(index))) << "the win still counts";
    EXPECT_EQ(h.store().get_int("score_level"), 1);
}

// The saved stars are the most a level has earned: a slower run never takes one away.
TEST_F(Results, TheSavedStarsOnlyEverRise) {
    settle();
    h.store().set_int(zulan::gamemanager2::stars_key(1), 3);
    // Five seconds past the slower target, which is worth one star.
    gm().run_time = gm().star_times.at(1) + 5;
    cross_line();
    // Makes sure this run really earned fewer stars than the three saved; otherwise the check
    // below would prove nothing.
    ASSERT_EQ(gm().stars, 1);
    EXPECT_EQ(zulan::gamemanager2::best_stars(h.world(), 1), 3);
}

TEST_F(Results, ControlsHeldThroughALevelLoadWorkInTheNextLevel) {
    settle();
    h.key_down("Right");
    h.key_down("Up");
    h.step(2);
    ASSERT_TRUE(bike().isgas_front);
    // Loads the same level again with both keys still down. No new press follows, so the bike in
    // the fresh level has to pick up keys that are already held.
    h.world().scenes().load(h.world().scenes().active_index());
    h.step(3);
    EXPECT_TRUE(bike().isgas_front) << "gas held across the load";
    EXPECT_TRUE(bike().isrotation_back) << "back lean held across the load";
    // Letting go after the load checks that the held state doesn't stick in the new level.
    h.key_up("Right");
    h.key_up("Up");
    h.step(2);
    EXPECT_FALSE(bike().isgas_front) << "and let go as usual";
    EXPECT_FALSE(bike().isrotation_back);
}

}  // namespace
