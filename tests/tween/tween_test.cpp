// The tween rules written down in engine/tween/tween.hpp, stepped frame by frame at 60 fps.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.hpp"
#include "engine/testing/harness.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"

using namespace zl;
namespace tw = zl::tween;

namespace {

// Sixty frames make a second, but the first step after SetUp carries no time. So step(1 + n) or
// step(n + 1) leaves a tween made beforehand n/60 s along, and step(31) means half a second.
struct Tweens : ::testing::Test {
    testkit::Harness h{{}};
    GameObject* obj = nullptr;
    void SetUp() override {
        // The system has to be in the world before a tween is made: without it the call logs and
        // returns a dead handle, as the last test shows.
        install_tween_system(h.world());
        obj = &h.world().create("panel");
    }
    TweenSystem& sys() { return *h.world().system<TweenSystem>(); }
    float x() const { return obj->local_position().x; }
};

TEST_F(Tweens, InstallIsIdempotent) {
    // A second install would step every tween twice per frame.
    install_tween_system(h.world());
    // 30 timed frames of a 60-unit, one-second move give 30; stepped twice per frame it would
    // already be at 60.
    tw::move_local(*obj, {60, 0}, 1);
    h.step(31);
    EXPECT_NEAR(x(), 30, 1e-3f);
}

TEST_F(Tweens, RunsOnGameTimeAndCompletesOnceAtTheEnd) {
    int done = 0;
    tw::move_local(*obj, {10, 0}, 1).on_complete([&] { ++done; });
    h.step();  // the first update takes no time
    EXPECT_FLOAT_EQ(x(), 0);
    h.step(30);
    EXPECT_NEAR(x(), 5, 1e-3f);
    // This brings the total to 60 steps, only 59/60 s of time, so the tween is one frame short of
    // its end.
    h.step(29);
    EXPECT_EQ(done, 0);
    h.step();
    EXPECT_FLOAT_EQ(x(), 10);
    EXPECT_EQ(done, 1);
    h.step(10);
    EXPECT_EQ(done, 1);
    // A finished tween is also removed from the system, not just left idle.
    EXPECT_EQ(sys().count(), 0u);
}

TEST_F(Tweens, ZeroDurationAppliesAtTheNextUpdate) {
    int done = 0;
    tw::scale(*obj, {0, 0}, 0).on_complete([&] { ++done; });
    // The call itself writes nothing; the value changes in the update, and even the first one,
    // with no time in it, is enough to finish a zero duration.
    EXPECT_EQ(obj->local_scale(), (Vec2{1, 1}));
    h.step();
    EXPECT_EQ(obj->local_scale(), (Vec2{0, 0}));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(tw::is_tweening(*obj));
}

TEST_F(Tweens, DelayedTweenTakesItsStartValueWhenTheDelayEnds) {
    tw::move_local(*obj, {10, 0}, 1);
    // Made now, while x is 0; it must start from wherever the first tween has got to at 0.5 s.
    auto late = tw::move_local(*obj, {20, 0}, 0.5f).delay(0.5f);
    h.step(31);  // 0.5 s of time after the first update
    EXPECT_NEAR(x(), 5, 1e-3f);
    // 15 frames are 0.25 s, half of the late tween's 0.5 s: 5 + 15 * 0.5 = 12.5. The first tween
    // alone would be at 7.5 by now, so this also shows it no longer writes.
    h.step(15);  // halfway through the late tween: 5 -> 20
    EXPECT_NEAR(x(), 12.5f, 1e-3f);
    h.step(15);
    EXPECT_FLOAT_EQ(x(), 20);
    EXPECT_FALSE(late.alive());
}

TEST_F(Tweens, LaterStartedTweenDecidesAndEndsTheEarlierOne) {
    int first_done = 0;
    auto first = tw::move_local(*obj, {10, 0}, 1).on_complete([&] { ++first_done; });
    h.step(31);
    // Starts from x = 5, where the first tween has got to, and ends that tween when it starts
    // itself.
    auto second = tw::move_local(*obj, {-10, 0}, 1);
    h.step(61);
    EXPECT_FLOAT_EQ(x(), -10);
    EXPECT_FALSE(first.alive());
    EXPECT_EQ(first_done, 0);  // overridden, not completed
    EXPECT_FALSE(second.alive());
}

TEST_F(Tweens, StartOrderNotCreationOrderDecides) {
    // Made first but starts later (after its delay): it takes over from the undelayed one.
    auto delayed = tw::move_local(*obj, {-10, 0}, 1).delay(0.5f);
    auto now = tw::move_local(*obj, {10, 0}, 1);
    // Half a second is just enough for the delay to run out, so the takeover has already happened
    // at this step.
    h.step(31);
    EXPECT_FALSE(now.alive());
    EXPECT_TRUE(delayed.alive());
    h.step(60);
    EXPECT_FLOAT_EQ(x(), -10);
}

// Both start in the same update, so start order cannot separate them and creation order breaks the
// tie.
TEST_F(Tweens, TweensStartingInOneUpdateLetTheLaterMadeWin) {
    tw::scale(*obj, {3, 3}, 1);
    tw::scale(*obj, {5, 5}, 1);
    h.step(61);
    EXPECT_EQ(obj->local_scale(), (Vec2{5, 5}));
}

// Overriding needs the same target and the same property. The x and y of the anchored position
// count as two properties although they share one vector, and a scale on another object is left
// alone.
TEST_F(Tweens, DifferentPropertiesAndTargetsDoNotOverride) {
    auto& rt = obj->add<RectTransform>();
    auto& other = h.world().create("other");
    tw::anchored_x(*obj, 100, 1);
    tw::anchored_y(*obj, -50, 1);
    tw::scale(*obj, {2, 2}, 1);
    tw::rotate_z(*obj, 90, 1);
    tw::move(*obj, {4, 4}, 1);
    tw::scale(other, {3, 3}, 1);
    h.step(61);
    EXPECT_EQ(rt.anchored_position, (Vec2{100, -50}));
    EXPECT_EQ(obj->local_scale(), (Vec2{2, 2}));
    EXPECT_FLOAT_EQ(obj->local_rotation(), 90);
    EXPECT_EQ(obj->position(), (Vec2{4, 4}));
    EXPECT_EQ(other.local_scale(), (Vec2{3, 3}));
}

TEST_F(Tweens, RepeatForeverRestartsFromTheFirstStartValue) {
    int done = 0;
    auto t = tw::move_local(*obj, {10, 0}, 1).repeat_forever().on_complete([&] { ++done; });
    // The second cycle runs from 0 again, giving 10 * 0.25 = 2.5. Had it taken its start afresh
    // from the current value, x would stay at 10.
    h.step(1 + 75);  // 1.25 s: a quarter into the second cycle
    EXPECT_NEAR(x(), 2.5f, 1e-3f);
    h.step(600);
    EXPECT_TRUE(t.alive());
    EXPECT_EQ(done, 0);
    EXPECT_GE(x(), 0);
    EXPECT_LE(x(), 10);
}

TEST_F(Tweens, LoopsPlayACountOfCyclesThenComplete) {
    int done = 0;
    tw::move_local(*obj, {10, 0}, 1).loops(3).on_complete([&] { ++done; });
    // 150 timed frames are 2.5 s, the middle of the third and last cycle; the 30 after that reach
    // 3 s and the only completion call.
    h.step(1 + 150);
    EXPECT_NEAR(x(), 5, 1e-3f);
    EXPECT_EQ(done, 0);
    h.step(30);
    EXPECT_FLOAT_EQ(x(), 10);
    EXPECT_EQ(done, 1);
}

TEST_F(Tweens, RepeatingTweensStopWhenHiddenOneShotsKeepRunning) {
    auto& child = h.world().create("child", obj);
    auto pulse = tw::scale(child, {2, 2}, 1).repeat_forever();
    auto slide = tw::move_local(child, {10, 0}, 1);
    h.step(31);
    obj->set_active(false);  // the parent hides: the child is inactive in the hierarchy
    h.step();
    EXPECT_FALSE(pulse.alive());
    // Read after the step that ended the pulse, so later changes could only come from a tween that
    // is still running.
    Vec2 at_hide = child.local_scale();
    h.step(60);
    EXPECT_EQ(child.local_scale(), at_hide);
    EXPECT_FLOAT_EQ(child.local_position().x, 10);
    obj->set_active(true);
    h.step(30);
    EXPECT_EQ(child.local_scale(), at_hide);  // stopped, not paused
}

TEST_F(Tweens, UnscaledRunsWhilePausedGameTimeWaits) {
    auto& other = h.world().create("other");
    tw::move_local(*obj, {10, 0}, 1).unscaled();
    tw::move_local(other, {10, 0}, 1);
    // The delay must run on unscaled time as well, or this tween would never start while the time
    // scale is 0.
    auto delayed = tw::scale(*obj, {2, 2}, 0).delay(0.5f).unscaled();
    h.world().time().time_scale = 0;
    h.step(61);
    EXPECT_FLOAT_EQ(x(), 10);
    EXPECT_EQ(obj->local_scale(), (Vec2{2, 2}));
    EXPECT_FLOAT_EQ(other.local_position().x, 0);
    h.world().time().time_scale = 1;
    h.step(30);
    // Exactly half way after 30 frames: the 61 paused steps added nothing to this tween.
    EXPECT_NEAR(other.local_position().x, 5, 1e-3f);
}

TEST_F(Tweens, DestroyedTargetEndsSilently) {
    int done = 0;
    tw::move_local(*obj, {10, 0}, 1).on_complete([&] { ++done; });
    auto& img_host = h.world().create("icon");
    auto& img = img_host.add<Image>();
    tw::alpha(img, 0, 1).on_complete([&] { ++done; });
    h.step(10);
    h.world().destroy(*obj);
    // Only the Image component goes here and its host object stays, which is enough to end the
    // tween because the component is its target.
    h.world().destroy(img);
    h.step(120);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(sys().count(), 0u);
}

TEST_F(Tweens, AlphaDrivesImageOrTextKeepingTheColour) {
    auto& img = obj->add<Image>();
    img.color = {0.2f, 0.4f, 0.6f, 1};
    auto& label = h.world().create("label");
    auto& txt = label.add<Text>();
    tw::alpha(*obj, 0.5f, 1);   // picks the Image
    tw::alpha(label, 0, 0.5f);  // only a Text there
    h.step(61);
    EXPECT_EQ(img.color, (Color{0.2f, 0.4f, 0.6f, 0.5f}));
    EXPECT_FLOAT_EQ(txt.color.a, 0);
    // Nothing here sets the text's colour, so 0.1 is the red it was created with; the tween wrote
    // alpha alone.
    EXPECT_FLOAT_EQ(txt.color.r, 0.1f);
}

TEST_F(Tweens, ValueTweenFeedsItsSetterAndRepeatsFromItsFrom) {
    std::vector<float> seen;
    tw::value(*obj, 100, 200, 1, [&](float v) { seen.push_back(v); }).loops(2);
    h.step(1 + 90);
    ASSERT_FALSE(seen.empty());
    // The setter is called in the first update too, with no time passed, so the start value itself
    // is delivered.
    EXPECT_FLOAT_EQ(seen.front(), 100);
    // 1.5 s is half way through the second cycle: 100 + 100 * 0.5 = 150, counted from the given
    // start and not from the 200 just reached.
    EXPECT_NEAR(seen.back(), 150, 1e-2f);
    h.step(30);
    EXPECT_FLOAT_EQ(seen.back(), 200);
}

TEST_F(Tweens, KillAndQuery) {
    auto a = tw::move_local(*obj, {10, 0}, 1);
    tw::scale(*obj, {2, 2}, 1).delay(3);
    EXPECT_TRUE(tw::is_tweening(*obj));
    EXPECT_TRUE(tw::is_tweening(*obj, tw::Property::Scale));  // waiting counts
    EXPECT_FALSE(tw::is_tweening(*obj, tw::Property::RotationZ));
    tw::kill_tweens(*obj, tw::Property::LocalPosition);
    EXPECT_FALSE(a.alive());
    EXPECT_TRUE(tw::is_tweening(*obj));
    tw::kill_tweens(*obj);
    EXPECT_FALSE(tw::is_tweening(*obj));
    // Five seconds outlast the 3 s delay plus the 1 s run, so a killed tween that was only waiting
    // would show up here if it still started.
    h.step(300);
    EXPECT_FLOAT_EQ(x(), 0);
    EXPECT_EQ(obj->local_scale(), (Vec2{1, 1}));

    tw::Handle none;
    none.delay(1).ease(Ease::OutBack).repeat_forever().kill();  // a dead handle does nothing
    EXPECT_FALSE(none.alive());
}

TEST_F(Tweens, CompletionMayChainAndAThrowIsLogged) {
    tw::move_local(*obj, {10, 0}, 0.5f).on_complete([&] {
        // Made inside the system's own update, from a completion callback, so the system has to
        // accept new tweens while it is stepping. It runs from 10 back to 0.
        tw::move_local(*obj, {0, 0}, 0.5f).on_complete([] { throw std::runtime_error("boom"); });
    });
    log::set_quiet(true);
    // Errors are still counted and kept while the log is quiet. The count is taken first because
    // it is shared by the whole program, and earlier tests may have raised it.
    int errors = log::count(log::Level::Error);
    h.step(1 + 30);
    EXPECT_FLOAT_EQ(x(), 10);
    h.step(15);
    EXPECT_NEAR(x(), 5, 1e-3f);
    h.step(15);
    log::set_quiet(false);
    EXPECT_FLOAT_EQ(x(), 0);
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_NE(log::last(log::Level::Error).find("boom"), std::string::npos);
}

TEST_F(Tweens, BadInputIsLoggedNotFatal) {
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    auto a = tw::anchored_y(*obj, 10, 1);  // no RectTransform
    auto b = tw::alpha(*obj, 0, 1);        // neither Image nor Text
    auto c = tw::move_local(*obj, {10, 0}, -2).delay(NAN);
    h.step();
    log::set_quiet(false);
    EXPECT_FALSE(a.alive());
    EXPECT_FALSE(b.alive());
    EXPECT_FLOAT_EQ(x(), 10);  // a negative duration counts as instant
    // One error for each bad value: the missing RectTransform, the missing Image or Text, the
    // negative duration and the NaN delay. The last two do not stop the tween, which runs with no
    // delay.
    EXPECT_EQ(log::count(log::Level::Error), errors + 4);
}

TEST_F(Tweens, EasedTweenFollowsItsCurve) {
    tw::move_local(*obj, {10, 0}, 1).ease(Ease::OutQuad);
    tw::scale(*obj, {2, 2}, 1).ease(Ease::Punch);
    h.step(1 + 30);
    EXPECT_NEAR(x(), 7.5f, 1e-3f);
    // The curve scales the distance from start to target, here 2 - 1 = 1, and is added to the
    // start value of 1. OutQuad above works alike: 0.75 * 10 = 7.5.
    EXPECT_NEAR(obj->local_scale().x, 1 + punch_curve(0.5f), 1e-3f);
    h.step(30);
    EXPECT_NEAR(obj->local_scale().x, 1, 1e-6f);  // the punch ends where it began
}

// Uses a bare World instead of the fixture, whose SetUp would install the system.
TEST(TweensWithoutSystem, LogAndDoNothing) {
    World w;
    GameObject& o = w.create("lonely");
    log::set_quiet(true);
    auto t = tween::move_local(o, {5, 5}, 1);
    log::set_quiet(false);
    EXPECT_FALSE(t.alive());
    EXPECT_FALSE(tween::is_tweening(o));
    w.frame(1 / 60.0f);
    EXPECT_EQ(o.local_position(), (Vec2{0, 0}));
}

}  // namespace
