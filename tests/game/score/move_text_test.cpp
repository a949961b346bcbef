// The floating text of the score HUD ("XP_land"): its rise, fade and switch-off, and its replay.
#include "game/score/move_text.hpp"
#include "engine/ui/rect_transform.hpp"
#include "tests/game/score/score_fixture.hpp"

using namespace score_test;

namespace {

struct FloatingText : ScoreLevel {
    zl::GameObject& text() { return *h.world().find_including_inactive("XP_land"); }
    float y() { return text().get<zl::RectTransform>()->anchored_position.y; }
    float alpha() { return text().get<zl::Text>()->color.a; }
    // Runs one whole show: switched on, it rises, fades and switches itself off.
    void play_once() {
        text().set_active(true);
        h.step(7);  // 0.1 s after the first update
        EXPECT_NEAR(alpha(), 1, 0.01f) << "faded in";
        EXPECT_LT(y(), move_text::kTopY);
        h.step(30);  // 0.6 s in all
        EXPECT_NEAR(y(), move_text::kTopY, 1) << "risen";
        EXPECT_TRUE(text().active_self());
        h.step(15);
        EXPECT_GT(alpha(), 0.2f);
        EXPECT_LT(alpha(), 0.8f) << "fading out";
        EXPECT_TRUE(text().active_self());
        h.step(20);
        EXPECT_FALSE(text().active_self()) << "off once faded";
        EXPECT_NEAR(alpha(), 0, 0.01f);
        h.step(8);
        EXPECT_NEAR(y(), 0, 0.01f) << "dropped back while hidden, ready for the next time";
    }
    using move_text = zulan::move_text;
};

TEST_F(FloatingText, RisesFadesSwitchesOffAndReplaysEachTimeItIsSwitchedOn) {
    ASSERT_NE(text().get<zulan::move_text>(), nullptr);
    ASSERT_FALSE(text().active_self()) << "hidden until something shows it";
    {
        SCOPED_TRACE("first show");
        play_once();
    }
    h.step(30);
    {
        SCOPED_TRACE("second show");
        play_once();
    }
}

TEST_F(FloatingText, SwitchedOnAgainMidwayStartsOverWithoutTheOldSwitchOff) {
    text().set_active(true);
    h.step(45);  // risen and half faded
    ASSERT_LT(alpha(), 0.9f);
    text().set_active(false);
    text().set_active(true);
    h.step(7);
    EXPECT_NEAR(alpha(), 1, 0.01f) << "faded in again";
    // The old fade would have switched it off about 0.4 s later; the new show runs its course.
    h.step(25);
    EXPECT_TRUE(text().active_self());
    EXPECT_NEAR(alpha(), 1, 0.01f);
    h.step(40);
    EXPECT_FALSE(text().active_self());
}

}  // namespace
