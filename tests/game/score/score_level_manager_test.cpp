// The score level manager: fuel, the continue offer and its 200 coins, pause, the target bar,
// coins and the zoom.
#include <cmath>

#include "engine/render/camera.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "tests/game/score/score_fixture.hpp"

using namespace score_test;

namespace {

// Runs the level manager through empty tanks, falls, pauses, pickups and zoom, mostly by setting a
// bar or the store and then stepping an exact number of frames. Timed rules are checked from both
// sides, once shortly before the deadline and once shortly after, at 60 frames per second.
// Restarts are recognised by the old manager's ref going dead, because the scene index stays the
// same.
struct Manager : ScoreLevel {
    zl::Button& button(const char* name) { return *h.find(name)->get<zl::Button>(); }
    void run_dry() {
        // A sliver of fuel is left instead of zero, so the manager's own burn empties the tank and
        // raises both flags within the two frames.
        img("bar_petrol").fill_amount = 0.0001f;
        h.step(2);
        ASSERT_TRUE(gm().empty_fule);
        ASSERT_TRUE(gm().isads);
    }
};

TEST_F(Manager, FuelBurnsOverTheBikesTankTimeAndTurnsRedBelowHalf) {
    const float fule = float(bike().fule);
    const float before = img("bar_petrol").fill_amount;
    h.step(60);
    // A full tank lasts fule seconds, so one second takes 1/fule off the bar; with a tank time of
    // 50 that would be 0.02.
    EXPECT_NEAR(before - img("bar_petrol").fill_amount, 1.0f / fule, 0.002f);
    // Green at exactly a half, red just below.
    struct Case {
        float fill;
        zl::Color color;
    };
    // The colour is read after one more frame of burning, so the first fill adds that frame's
    // share, 1/fule/60, to land on a half. The extra 0.00001 keeps rounding from tipping it into
    // red.
    for (Case c :
         {Case{0.5f + 1.0f / fule / 60 + 1e-5f, {0, 1, 0, 1}}, Case{0.49f, {1, 0, 0, 1}}}) {
        img("bar_petrol").fill_amount = c.fill;
        h.step(1);
        EXPECT_EQ(img("bar_petrol").color, c.color) << c.fill;
    }
}

TEST_F(Manager, EmptyTankBlocksPressesButNotReleasesAndRestartsAfterTwoAndAHalfSeconds) {
    settle();
    h.key_down("Right");
    h.step(1);
    ASSERT_TRUE(bike().isgas_front);
    run_dry();
    h.key_up("Right");
    h.step(1);
    EXPECT_FALSE(bike().isgas_front) << "the release still reaches the bike";
    for (const char* key : {"Right", "Left", "Up", "Down"}) {
        h.key_down(key);
        h.step(1);
        EXPECT_EQ(bike().V, 0) << key;
        EXPECT_EQ(bike().h, 0) << key;
        h.key_up(key);
        h.step(1);
    }
    const int index = h.world().scenes().active_index();
    zl::GameObject* old_manager = &gm().object();
    auto old_ref = old_manager->ref();
    // The countdown runs twice a frame while the tank is dry: 5 s of bar in 2.5 s.
    h.step(int(2.5 * 60) - 14);
    EXPECT_TRUE(old_ref) << "not yet";
    h.step(12);
    EXPECT_FALSE(old_ref) << "the level restarted";
    EXPECT_EQ(h.world().scenes().active_index(), index);
}

TEST_F(Manager, ContinueCostsExactlyTwoHundredCoinsAndRespawnsAboveTheLastSpot) {
    settle();
    run_dry();
    h.store().set_int("coin", 199);
    gm().ADS_Click();
    EXPECT_TRUE(gm().isads) << "199 coins: nothing happens";
    EXPECT_EQ(h.store().get_int("coin"), 199);

    h.store().set_int("coin", 200);
    // Noted before the click, because the respawn is measured from where the old bike stood.
    zl::Vec2 last = bike_object()->position();
    auto old_bike = bike_object()->ref();
    gm().ADS_Click();
    EXPECT_EQ(h.store().get_int("coin"), 0);
    EXPECT_FALSE(gm().isads);
    EXPECT_FALSE(gm().empty_fule);
    EXPECT_FALSE(h.find("Panel_ADS")->active_self());
    EXPECT_FLOAT_EQ(img("bar_ads").fill_amount, 1);
    EXPECT_FLOAT_EQ(img("bar_petrol").fill_amount, 1);
    h.step(1);
    EXPECT_FALSE(old_bike);
    zl::GameObject* fresh = bike_object();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NEAR(fresh->position().x, last.x, 0.05f);
    // The new bike appears 2 units up and has already had one frame to fall, hence the wider
    // tolerance than for x.
    EXPECT_NEAR(fresh->position().y, last.y + 2, 0.3f);
    EXPECT_NEAR(fresh->rotation(), 0, 1);
    EXPECT_EQ(h.find("txt_coin")->get<zl::Text>()->text, "۰");
}

TEST_F(Manager, AFallRestartsTheLevelFiveSecondsLater) {
    settle();
    auto old_manager = gm().object().ref();
    gm().Open_panel_ADS();  // what the fall detector calls
    // With fuel left the countdown runs once a frame, so the full 5 s apply: 290 frames are too
    // few, 304 are enough.
    h.step(5 * 60 - 10);
    EXPECT_TRUE(old_manager);
    h.step(14);
    EXPECT_FALSE(old_manager);
}

TEST_F(Manager, PauseStopsFuelAtOnceAndTheClockHalfASecondLaterAndResumeUndoesBoth) {
    settle();
    h.key_down("Right");
    h.step(1);
    h.click_button("btn_pouse");
    h.key_up("Right");
    ASSERT_TRUE(gm().ispused);
    const float fuel = img("bar_petrol").fill_amount;
    // 20 frames are 0.33 s, inside the half second; the next 20 make 0.67 s, beyond it.
    h.step(20);
    EXPECT_EQ(img("bar_petrol").fill_amount, fuel) << "no burn while paused";
    EXPECT_EQ(h.world().time().time_scale, 1) << "the clock stops only after 0.5 s";
    h.step(20);
    EXPECT_EQ(h.world().time().time_scale, 0);
    h.click_button("btn_contineo");
    EXPECT_FALSE(gm().ispused);
    EXPECT_EQ(h.world().time().time_scale, 1);
    EXPECT_FALSE(h.find("panel_pouse")->active_self());

    // A resume inside the half second drops the pending freeze.
    h.click_button("btn_pouse");
    h.step(5);
    h.click_button("btn_contineo");
    // A full second, long enough for a freeze left over from the cancelled pause to strike.
    h.step(60);
    EXPECT_EQ(h.world().time().time_scale, 1);
}

TEST_F(Manager, TargetBarFollowsTheBikeUpToTheFinishMarker) {
    zl::GameObject* finish = h.find("finish");
    zl::Slider& bar = *h.find("bar_target")->get<zl::Slider>();
    // The bar works in world units: its maximum is the finish marker's x and its value is the
    // bike's x, with no scaling to 0..1.
    EXPECT_FLOAT_EQ(bar.max_value, std::abs(finish->position().x));
    settle();
    EXPECT_NEAR(bar.value, bike_object()->position().x, 0.2f);
}

TEST_F(Manager, ACoinAddsOneAtOnceAndFliesToTheCounter) {
    h.store().set_int("coin", 10);
    zl::GameObject* coin = h.find("coin");
    ASSERT_NE(coin, nullptr);
    auto coin_ref = coin->ref();
    coin->set_position(bike_object()->position() + zl::Vec2{0, 0.8f});
    h.step(2);
    EXPECT_EQ(h.store().get_int("coin"), 11);
    EXPECT_EQ(h.find("txt_coin")->get<zl::Text>()->text, "۱۱");
    EXPECT_TRUE(coin_ref) << "still flying";
    EXPECT_TRUE(h.step_until([&] { return !coin_ref; }, 120)) << "reaches the icon and goes";
    // The coin was paid at the touch, so its arrival at the counter must not add a second one.
    EXPECT_EQ(h.store().get_int("coin"), 11);
}

TEST_F(Manager, CameraZoomsOutWhileTheMotorRunsFast) {
    settle();
    zl::Camera& cam = *zl::Camera::main(h.world());
    const float slow = cam.orthographic_size;
    EXPECT_NEAR(slow, zulan::gamemanager2::kZoomNormal, 0.05f);
    // Set directly, because at 100 degrees/s gained per second the ramp would take many seconds to
    // get here.
    bike().Speed = 1900;
    h.key_down("Right");
    h.step(120);
    EXPECT_GT(cam.orthographic_size, zulan::gamemanager2::kZoomFast - 0.1f);
}

}  // namespace
