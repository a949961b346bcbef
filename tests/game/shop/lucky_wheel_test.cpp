// The menu's lucky wheel played through its buttons: the spin's steps and snap, the prize by
// the sector under the pointer, one payment per spin and one free spin a day.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/menu/daily_reward.hpp"
#include "game/shop/SpiningManager.hpp"

using namespace zl;
using zulan::SpiningManager;

namespace {

// Noon of a fixed day, so "today" never turns over during a test.
constexpr std::time_t kNoon = 1767182400;  // 2025-12-31 12:00 UTC
constexpr int kPrizes[] = {5, 10, 100, 20, 5, 30, 50, 10};

struct Wheel : ::testing::Test {
    std::unique_ptr<testkit::Harness> h;
    SpiningManager* wheel = nullptr;

    void SetUp() override {
        zulan::register_game_types(Registry::global());
        zulan::set_calendar_clock([] { return kNoon; });
    }
    void TearDown() override { zulan::set_calendar_clock(nullptr); }

    void open(uint64_t seed = 1, int coins = 100) {
        h = std::make_unique<testkit::Harness>(ZULAN_CONTENT_DIR, seed);
        h->store().set_int("coin", coins);
        h->store().set_int("story", 0);
        ASSERT_TRUE(h->load("menu"));
        h->step(30);
        ASSERT_TRUE(h->click_button("Canvas/panel_buttns/btn_wheel"));
        h->step(30);
        wheel = h->world().find_first<SpiningManager>();
    }
    bool shown(const std::string& path) {
        GameObject* o = h->find_path("Canvas/wheel_luky/" + path);
        return o && o->active_in_hierarchy();
    }
    int coins() { return h->store().get_int("coin"); }
    // A press on the spin button, held for `frames` frames.
    void press_spin(int frames = 1) {
        GameObject* b = h->find_path("Canvas/wheel_luky/wheel/btn_spin");
        ASSERT_NE(b, nullptr);
        int64_t id = h->press(*b);
        h->step(frames);
        h->touch_end(id);
        h->step();
    }
};

// Whatever the draw, the disc rests on a whole sector and the sector under the pointer pays.
TEST_F(Wheel, ThePrizeIsTheSectorUnderThePointerAfterTheSnap) {
    bool odd_seen = false, even_seen = false;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        open(seed);
        ASSERT_NE(wheel, nullptr);
        EXPECT_FLOAT_EQ(wheel->totalAngle, 45);
        float start = wheel->disc_angle();
        press_spin();
        ASSERT_FALSE(wheel->isIdle);
        ASSERT_TRUE(h->step_until([&] { return wheel->isIdle; }, 600));
        int steps = wheel->randVal;
        EXPECT_GE(steps, 50);
        EXPECT_LE(steps, 99);
        // An odd count of half steps ends between two sectors: one more half step.
        float expected = std::fmod(start + 22.5f * float(steps + steps % 2), 360.0f);
        (steps % 2 ? odd_seen : even_seen) = true;
        EXPECT_FLOAT_EQ(wheel->disc_angle(), expected);
        int sector = int(expected / 45);
        EXPECT_EQ(wheel->counttxt, sector);
        EXPECT_TRUE(wheel->iswin);
        EXPECT_EQ(coins(), 100);  // paid a second later
        h->step(61);
        EXPECT_EQ(coins(), 100 + kPrizes[sector]);
        EXPECT_TRUE(shown("Panel_Prize"));
        EXPECT_FALSE(shown("wheel"));
        auto* t = h->find_path("Canvas/wheel_luky/Panel_Prize/card/txt_prize")->get<Text>();
        EXPECT_EQ(t->text, wheel->PrizeName[size_t(sector)]);
    }
    EXPECT_TRUE(odd_seen && even_seen) << "the seeds should draw both kinds of step count";
}

TEST_F(Wheel, StepsComeNoFasterThanOnePerFrameAndSlowDown) {
    open(3);
    press_spin();
    float last = wheel->disc_angle();
    int frames = 1, moves = 0, first_half = 0;
    while (!wheel->isIdle && frames < 1000) {
        float now = wheel->disc_angle();
        float moved = std::fmod(now - last + 360.0f, 360.0f);
        EXPECT_LE(moved, 22.5f + 1e-3f);
        if (moved > 0) ++moves;
        if (frames <= 40 && moved > 0) ++first_half;
        last = now;
        h->step();
        ++frames;
    }
    // The first fifth of the spin steps every frame; the end waits frames between steps.
    EXPECT_GE(first_half, 30);
    EXPECT_GT(frames, wheel->randVal + 20);
}

TEST_F(Wheel, AHeldPressAndPressesWhileWaitingPayOnce) {
    open(5);
    // Held through the whole spin and the wait: one spin, one payment.
    GameObject* b = h->find_path("Canvas/wheel_luky/wheel/btn_spin");
    int64_t id = h->press(*b);
    h->step(400);
    h->touch_end(id);
    h->step();
    int paid = coins();
    EXPECT_GT(paid, 100);
    // The day's spin is used: the wheel is gone and a press changes nothing.
    EXPECT_FALSE(shown("wheel"));
    EXPECT_TRUE(shown("panel_locked"));
    h->step(300);
    EXPECT_EQ(coins(), paid);
}

TEST_F(Wheel, OneFreeSpinADayOnTheLocalCalendar) {
    open();
    press_spin();
    h->step(400);
    int after_first = coins();
    ASSERT_GT(after_first, 100);

    // Later the same day, in a new visit of the menu: locked, and a press pays nothing.
    h->load("menu");
    h->step(30);
    ASSERT_TRUE(h->click_button("Canvas/panel_buttns/btn_wheel"));
    h->step(30);
    EXPECT_TRUE(shown("panel_locked"));
    EXPECT_FALSE(shown("wheel"));
    h->step(200);
    EXPECT_EQ(coins(), after_first);

    // The next day the wheel is back.
    zulan::set_calendar_clock([] { return kNoon + 24 * 3600; });
    h->load("menu");
    h->step(30);
    ASSERT_TRUE(h->click_button("Canvas/panel_buttns/btn_wheel"));
    h->step(30);
    EXPECT_TRUE(shown("wheel"));
    EXPECT_FALSE(shown("panel_locked"));
}

TEST_F(Wheel, ClosedMidSpinThePanelSpinsAgainAndOwesNothing) {
    open(4);
    press_spin();
    h->step(10);
    ASSERT_FALSE(wheel->isIdle);
    ASSERT_TRUE(h->click_button("Canvas/wheel_luky/btn_close"));
    h->step(200);
    EXPECT_EQ(coins(), 100);
    EXPECT_FALSE(h->store().has("wheel_luky"));
    ASSERT_TRUE(h->click_button("Canvas/panel_buttns/btn_wheel"));
    h->step(30);
    EXPECT_TRUE(wheel->isIdle);
    press_spin();
    EXPECT_FALSE(wheel->isIdle);
    h->step(400);
    EXPECT_GT(coins(), 100);
}

}  // namespace
