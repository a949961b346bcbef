// The show, hide and press animations of the menu behaviours, stepped at 60 frames per second.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/tween/easing.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ui/anim_rotate.hpp"
#include "game/ui/anim_rotatefull.hpp"
#include "game/ui/animated_panelchoose.hpp"
#include "game/ui/animatedmenu.hpp"
#include "game/ui/animatmap.hpp"
#include "game/ui/move_btndialogs.hpp"
#include "game/ui/move_txt.hpp"
#include "game/ui/movepanels.hpp"
#include "game/ui/repeatanimation.hpp"
#include "game/ui/tuorial_anim.hpp"
#include "tests/game/ui/ui_fixture.hpp"

using namespace zl;
using zulan::test::UiMotion;

namespace {

// Checks the menu animations by stepping them to a chosen moment and comparing the result with the
// easing or punch curve at that fraction. A typical test makes a hidden element, adds a behaviour,
// sets its fields and only then calls after_show(), because showing the element starts the
// animation from those fields. after_show() steps one extra frame, which takes no tween time, and
// run() continues from there, so the times in a test add up. Hiding the element triggers the
// closing animation, which keeps running while it is inactive.
constexpr float kEps = 1e-4f;

TEST_F(UiMotion, SceneFieldsAndHandlersGoByTheirNames) {
    struct Expect {
        const char* type;
        std::vector<const char*> fields, handlers;
    };
    // Equal counts together with finding each name prove the exact set, so an extra field or
    // handler fails as surely as a renamed one.
    const Expect table[] = {
        {"animatedmenu", {"Dealy", "Scale_", "scaleDown"}, {"Ondown", "Onup", "OnClicked"}},
        {"animated_panelchoose", {"Dealy", "Scale_"}, {}},
        {"animatmap", {"inside", "outside", "Dealy", "duration", "Scale_"}, {}},
        {"anim_rotate", {"Dealy", "Elure_z"}, {}},
        {"anim_rotatefull", {"Dealy", "Elure_z", "Scale_", "Scale_1"}, {}},
        {"movepanels", {"Dealy"}, {}},
        {"move_btndialogs", {"inType", "outType", "up", "down", "duretion", "delay"}, {}},
        {"repeatanimation", {"Scale_"}, {}},
        {"tuorial_anim", {"Scale_"}, {}},
        {"move_txt", {}, {}},
        {"PanZoom", {"zoomOutMin", "zoomOutMax", "limit_pos"}, {}},
    };
    for (const Expect& e : table) {
        const TypeInfo* t = Registry::global().find(e.type);
        // Stops here if the type is not registered, since t is dereferenced right after.
        ASSERT_NE(t, nullptr) << e.type;
        EXPECT_EQ(t->fields.size(), e.fields.size()) << e.type;
        for (auto* f : e.fields) EXPECT_NE(t->field(f), nullptr) << e.type << "." << f;
        EXPECT_EQ(t->handlers.size(), e.handlers.size()) << e.type;
        for (auto* hd : e.handlers) EXPECT_NE(t->handler(hd), nullptr) << e.type << "." << hd;
    }

    // Easing fields read their curve by name.
    auto map = Registry::global().find("animatmap")->create();
    std::vector<std::string> errors;
    ReadContext ctx;
    // Reading problems are collected in this list, so an empty list shows that both curve names
    // were recognised.
    ctx.errors = &errors;
    // The fields are read into a bare instance from the registry, without an object or a scene
    // around it.
    Registry::global().find("animatmap")->field("inside")->read(*map, json("in_back"), ctx, "/i");
    Registry::global()
        .find("animatmap")
        ->field("outside")
        ->read(*map, json("out_bounce"), ctx, "/o");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(static_cast<zulan::animatmap&>(*map).inside, Ease::InBack);
    EXPECT_EQ(static_cast<zulan::animatmap&>(*map).outside, Ease::OutBounce);
}

// --- animatedmenu ---

TEST_F(UiMotion, MenuWithNoDelayPopsInAtOnce) {
    auto& o = element();
    auto& m = o.add<zulan::animatedmenu>();
    m.Scale_ = {2, 2};
    // Shown at once: the instant shrink applies and the grow starts from zero in one update.
    after_show();
    EXPECT_EQ(o.local_scale(), (Vec2{0, 0}));
    h.step();
    EXPECT_GT(o.local_scale().x, 0);
    // One frame has already been stepped, so 29 more make 30, or 0.5 s: halfway through a
    // one-second grow to 2.
    run(0.5f - 1 / 60.0f);
    EXPECT_NEAR(o.local_scale().x, 2 * ease(Ease::OutElastic, 0.5f), kEps);
    run(0.5f);
    EXPECT_EQ(o.local_scale(), (Vec2{2, 2}));
}

TEST_F(UiMotion, MenuRowPopsInOneAfterAnother) {
    auto& a = element("a");
    auto& b = element("b");
    a.add<zulan::animatedmenu>().Dealy = 0.2f;
    b.add<zulan::animatedmenu>().Dealy = 0.6f;
    // At 0.5 s the first item's delay of 0.2 has passed and the second's 0.6 has not. The second
    // then finishes at 1.6 s, before the 1.7 s reached by the last checks.
    after_show(0.5f);
    EXPECT_GT(a.local_scale().x, 0);
    EXPECT_EQ(b.local_scale(), (Vec2{0, 0}));
    run(1.2f);
    EXPECT_EQ(a.local_scale(), (Vec2{1, 1}));
    EXPECT_EQ(b.local_scale(), (Vec2{1, 1}));
}

TEST_F(UiMotion, MenuHidesAtOnceAndAnEarlierShowDoesNotPopItInEarly) {
    auto& o = element();
    o.add<zulan::animatedmenu>().Dealy = 1;
    after_show(0.2f);
    // Hiding comes at 0.2 s, before the delayed grow of the first show is due at 1 s. That grow
    // must be cancelled, or it would appear during the second show's delay.
    o.set_active(false);
    h.step();
    EXPECT_EQ(o.local_scale(), (Vec2{0, 0}));  // applied while hidden
    run(0.3f);
    o.set_active(true);  // shown again at 0.5 s: its pop-in is due at 1.5 s
    after_show(0.6f);    // 1.1 s: the first show's grow would have started by now
    EXPECT_EQ(o.local_scale(), (Vec2{0, 0}));
    // About 2.6 s have passed by then, so the second pop-in, due at about 1.5 s and one second
    // long, is complete.
    run(1.5f);
    EXPECT_EQ(o.local_scale(), (Vec2{1, 1}));
}

TEST_F(UiMotion, MenuButtonPressReleaseAndClick) {
    auto& o = element();
    auto& m = o.add<zulan::animatedmenu>();
    m.scaleDown = {0.8f, 0.8f};
    after_show(1);
    ASSERT_EQ(o.local_scale(), (Vec2{1, 1}));

    // The handler is called by name through the registry. Nothing is hidden at this point, so
    // after_show() just adds the extra frame the new tween needs.
    ASSERT_TRUE(Registry::call(m, "Ondown"));
    after_show(0.25f);
    // A quarter second is half of the press, which shrinks from 1 to 0.8 in 0.5 s.
    EXPECT_NEAR(o.local_scale().x, 1 - 0.2f * ease(Ease::OutElastic, 0.5f), kEps);
    run(0.25f);
    EXPECT_EQ(o.local_scale(), (Vec2{0.8f, 0.8f}));

    ASSERT_TRUE(Registry::call(m, "Onup"));
    after_show(0.5f);
    EXPECT_EQ(o.local_scale(), (Vec2{1, 1}));

    // The click squeezes almost to nothing at about a ninth of a second, then settles back.
    ASSERT_TRUE(Registry::call(m, "OnClicked"));
    h.step(1);
    // The squeeze is brief, so the smallest size is gathered frame by frame over one second
    // instead of being read at a single moment.
    float least = 1;
    for (int i = 0; i < 60; ++i) {
        h.step();
        least = std::min(least, o.local_scale().x);
    }
    EXPECT_LT(least, 0.01f);
    EXPECT_NEAR(o.local_scale().x, 1, 1e-6f);
}

// --- animated_panelchoose, animatmap ---

TEST_F(UiMotion, PanelShrinksForItsDelayThenGrowsFromTheSizeReached) {
    auto& o = element();
    auto& p = o.add<zulan::animated_panelchoose>();
    p.Dealy = 0.5f;
    p.Scale_ = {2, 2};
    after_show(0.5f);
    // In-elastic barely moves in its first half: it has even swung a little past 1.
    float reached = 1 - ease(Ease::InElastic, 0.5f);
    EXPECT_NEAR(o.local_scale().x, reached, kEps);
    run(0.5f);
    EXPECT_NEAR(o.local_scale().x, reached + (2 - reached) * ease(Ease::OutElastic, 0.5f), kEps);
    run(0.5f);
    EXPECT_EQ(o.local_scale(), (Vec2{2, 2}));
    // This runs past the moment when the overtaken shrink would have ended, to show that it no
    // longer writes the scale.
    run(1);
    EXPECT_EQ(o.local_scale(), (Vec2{2, 2}));  // the shrink does not come back

    o.set_active(false);
    after_show(0.5f);
    // Hiding shrinks from the current size of 2 to nothing on the same in-elastic curve, here
    // halfway through its second.
    EXPECT_NEAR(o.local_scale().x, 2 - 2 * ease(Ease::InElastic, 0.5f), kEps);
    run(0.5f);
    EXPECT_EQ(o.local_scale(), (Vec2{0, 0}));
}

TEST_F(UiMotion, MapElementUsesItsCurvesAndDuration) {
    auto& o = element();
    auto& m = o.add<zulan::animatmap>();
    m.inside = Ease::Linear;
    m.outside = Ease::OutQuad;
    // With a duration of 2 and a delay of 3, the linear shrink is at 0.5 after 1 s, finished at 2
    // s and still 0 at 3 s. The grow is halfway at 4 s, where out-quad gives 0.75 and so a scale
    // of 2.25, and it ends at 5 s.
    m.duration = 2;
    m.Dealy = 3;
    m.Scale_ = {3, 3};
    after_show(1);
    EXPECT_NEAR(o.local_scale().x, 0.5f, kEps);
    run(2);
    EXPECT_NEAR(o.local_scale().x, 0, kEps);
    run(1);
    EXPECT_NEAR(o.local_scale().x, 3 * ease(Ease::OutQuad, 0.5f), kEps);
    run(1);
    EXPECT_EQ(o.local_scale(), (Vec2{3, 3}));
    o.set_active(false);
    after_show(1);
    // Hiding uses the inside curve again: linear from 3 to 0 over 2 s gives 1.5 after one.
    EXPECT_NEAR(o.local_scale().x, 1.5f, kEps);
}

// --- anim_rotate, anim_rotatefull ---

TEST_F(UiMotion, RotateSwingsInFromAQuarterTurn) {
    auto& o = element();
    auto& r = o.add<zulan::anim_rotate>();
    r.Dealy = 0.25f;
    r.Elure_z = 10;
    after_show();
    EXPECT_FLOAT_EQ(o.local_rotation(), 90);
    // A quarter second of delay plus half of the one-second swing. The swing covers 80 degrees,
    // from 90 to the Elure_z of 10.
    run(0.25f + 0.5f);
    EXPECT_NEAR(o.local_rotation(), 90 - 80 * ease(Ease::OutElastic, 0.5f), 1e-3f);
    run(0.5f);
    EXPECT_FLOAT_EQ(o.local_rotation(), 10);
    o.set_active(false);
    h.step();
    // Hiding puts the quarter turn back within a frame, so the next show starts from it.
    EXPECT_FLOAT_EQ(o.local_rotation(), 90);
}

// Two loops of different length run side by side: a pulse of 2 s that starts at once and a swing
// of 5 s that waits for Dealy. At 0.25 s the pulse is at 0.25 / 2 = 0.125 of its curve, and at
// 4.25 s it is at the same point of its third round.
TEST_F(UiMotion, RotateFullKeepsSwingingAndPulsingUntilHidden) {
    auto& o = element();
    auto& r = o.add<zulan::anim_rotatefull>();
    r.Dealy = 1;
    r.Elure_z = 0;
    r.Scale_ = {1.5f, 1.5f};
    r.Scale_1 = {0.5f, 0.5f};
    after_show(0.25f);
    EXPECT_FLOAT_EQ(o.local_rotation(), 90);  // still in its delay
    EXPECT_NEAR(o.local_scale().x, 1 + 0.5f * punch_curve(0.125f), kEps);
    run(1.75f);
    EXPECT_NEAR(o.local_scale().x, 1, 1e-5f);  // a pulse ends where it began, and starts again
    run(2.25f);                                // 4.25 s: the third pulse
    EXPECT_NEAR(o.local_scale().x, 1 + 0.5f * punch_curve(0.125f), kEps);
    // The swing: 1 s delay, then 5 s cycles, each from 90 again.
    run(0.25f);  // 4.5 s: 3.5 s into the first swing
    // 3.5 s of a 5 s swing is 0.7. The second swing starts at 6 s, so 9.5 s gives the same
    // fraction and must give the same angle.
    EXPECT_NEAR(o.local_rotation(), 90 - 90 * ease(Ease::OutElastic, 0.7f), 1e-3f);
    run(5);  // 9.5 s: as far into the second swing
    EXPECT_NEAR(o.local_rotation(), 90 - 90 * ease(Ease::OutElastic, 0.7f), 1e-3f);

    o.set_active(false);
    h.step();
    EXPECT_EQ(o.local_scale(), (Vec2{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(o.local_rotation(), 90);
    // Endless loops have to be stopped when the element is hidden; the 3 s that follow would
    // reveal one still changing the scale.
    EXPECT_FALSE(tween::is_tweening(o));
    run(3);
    EXPECT_EQ(o.local_scale(), (Vec2{0.5f, 0.5f}));
}

// --- movepanels, move_btndialogs, tuorial_anim ---

TEST_F(UiMotion, PanelsRiseAwayThenDropIntoPlace) {
    auto& o = element();
    auto& rt = o.add<RectTransform>();
    // An x other than 0 shows that the panel moves vertically only: it is still 7 once the panel
    // is in place.
    rt.anchored_position = {7, 0};
    o.add<zulan::movepanels>().Dealy = 1.5f;
    after_show(1);
    EXPECT_FLOAT_EQ(rt.anchored_position.y, 51);
    // The rise to 51 is over by 1 s and the drop starts at 1.5 s, so this is halfway through it.
    // The drop spans 88 units, from 51 to -37.
    run(0.5f + 0.5f);
    EXPECT_NEAR(rt.anchored_position.y, 51 - 88 * ease(Ease::OutElastic, 0.5f), 1e-3f);
    run(0.5f);
    EXPECT_EQ(rt.anchored_position, (Vec2{7, -37}));
    o.set_active(false);
    after_show(0.5f);
    // Hiding travels the same 88 units back up, in-elastic this time, and ends at 51 after one
    // second.
    EXPECT_NEAR(rt.anchored_position.y, -37 + 88 * ease(Ease::InElastic, 0.5f), 1e-3f);
    run(0.5f);
    EXPECT_FLOAT_EQ(rt.anchored_position.y, 51);
}

TEST_F(UiMotion, DialogButtonsMoveOnTheirSceneCurves) {
    auto& o = element();
    auto& rt = o.add<RectTransform>();
    auto& d = o.add<zulan::move_btndialogs>();
    d.up = 100;
    d.down = -20;
    d.duretion = 0.5f;
    d.delay = 1;
    d.inType = Ease::OutQuad;
    d.outType = Ease::Linear;
    // Half of the 0.5 s move up on out-quad is 0.75 of the way, so 75 of 100. The move down starts
    // at 1 s and is linear: at 1.25 s it is midway between 100 and -20, which is 40.
    after_show(0.25f);
    EXPECT_NEAR(rt.anchored_position.y, 75, 1e-3f);
    run(1);  // 1.25 s: halfway down
    EXPECT_NEAR(rt.anchored_position.y, 40, 1e-3f);
    run(0.25f);
    EXPECT_FLOAT_EQ(rt.anchored_position.y, -20);
}

TEST_F(UiMotion, PanelWithoutRectTransformLogsAndCarriesOn) {
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    auto& o = element();
    o.add<zulan::movepanels>();
    after_show(2);
    log::set_quiet(false);
    // Only some error is required, not a number of them. The element must also stay where it was
    // rather than be moved through its plain position.
    EXPECT_GT(log::count(log::Level::Error), errors);
    EXPECT_EQ(o.local_position(), (Vec2{0, 0}));
}

TEST_F(UiMotion, TutorialHintSlidesInThenPopsItsFirstChild) {
    auto& o = element();
    auto& rt = o.add<RectTransform>();
    auto& child = h.world().create("hand", &o);
    // A second child stands after the hand, so the hint has more than one to choose from and has
    // to go by order.
    h.world().create("second", &o);
    // The hand starts at nothing, so its size shows whether the pop has begun.
    child.set_local_scale({0, 0});
    o.add<zulan::tuorial_anim>().Scale_ = {1.2f, 1.2f};
    // Starts in the next frame's start hooks; its tweens then get their first update.
    after_show(0.3f + 0.1f);
    // At 0.4 s the slide is 0.4 through its curve while the hand has not started. By 0.6 s the
    // slide has arrived at 274 and the hand is 0.4 through its own pop.
    EXPECT_NEAR(rt.anchored_position.y, 274 * ease(Ease::OutCubic, 0.4f), 1e-3f);
    EXPECT_EQ(child.local_scale(), (Vec2{0, 0}));
    run(0.2f);  // 0.6 s
    EXPECT_FLOAT_EQ(rt.anchored_position.y, 274);
    EXPECT_NEAR(child.local_scale().x, 1.2f * ease(Ease::OutSine, 0.4f), kEps);
    run(0.15f);
    EXPECT_EQ(child.local_scale(), (Vec2{1.2f, 1.2f}));
    // Once only: showing it again does not replay it.
    rt.anchored_position.y = 0;
    // The position is put back to 0 first, so a replay would show as movement toward 274.
    o.set_active(false);
    o.set_active(true);
    run(1);
    EXPECT_FLOAT_EQ(rt.anchored_position.y, 0);
}

TEST_F(UiMotion, TutorialHintWithoutChildLogs) {
    auto& o = element();
    o.add<RectTransform>();
    o.add<zulan::tuorial_anim>();
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    after_show(1);
    log::set_quiet(false);
    // One error for the absent child, and the slide still runs to its end at 274.
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_FLOAT_EQ(o.get<RectTransform>()->anchored_position.y, 274);
}

// --- repeatanimation ---

TEST_F(UiMotion, RepeatPulsesToNothingEveryTwoSecondsUntilHidden) {
    auto& o = element();
    o.set_local_scale({1.5f, 1.5f});
    o.add<zulan::repeatanimation>().Scale_ = {1, 1};
    after_show(0.25f);
    // The pulse takes the element's own size of 1.5 down toward nothing, and 0.25 s of its 2 s is
    // 0.125 of the curve. Two seconds later the same value must return, which fails if a pulse
    // starts from a size left over by the last one.
    EXPECT_NEAR(o.local_scale().x, 1.5f * (1 - punch_curve(0.125f)), kEps);
    run(2);  // the next pulse, from the same first size
    EXPECT_NEAR(o.local_scale().x, 1.5f * (1 - punch_curve(0.125f)), kEps);
    run(20);
    EXPECT_TRUE(tween::is_tweening(o));

    // The closing tween starts from the size the pulse had at that moment, so it is read before
    // hiding. The tween is linear over 0.25 s toward Scale_, which makes 0.15 s a fraction of 0.6.
    float at_hide = o.local_scale().x;
    o.set_active(false);
    after_show(0.15f);
    EXPECT_NEAR(o.local_scale().x, at_hide + (1 - at_hide) * 0.6f, kEps);
    run(0.1f);
    EXPECT_EQ(o.local_scale(), (Vec2{1, 1}));
    // Two more seconds is a full pulse length, enough for a surviving pulse to show.
    run(2);
    EXPECT_EQ(o.local_scale(), (Vec2{1, 1}));
}

// --- move_txt ---

TEST_F(UiMotion, FloatingTextRisesAndFadesPastZeroWhileActive) {
    auto& o = element("score");
    auto& t = o.add<Text>();
    t.color = {0.9f, 0.5f, 0.1f, 1};
    o.add<zulan::move_txt>();
    after_show();  // started, and its first frame already moved it
    // The text moves by frame time and not by a tween, so the first frame counts in full: 5 units
    // a second gives 5/60 and the fade of 1 a second gives 1/60.
    EXPECT_NEAR(o.position().y, 5 / 60.0f, 1e-5f);
    EXPECT_NEAR(t.color.a, 1 - 1 / 60.0f, 1e-5f);
    run(0.5f - 1 / 60.0f);
    EXPECT_NEAR(o.position().y, 2.5f, 1e-3f);
    EXPECT_NEAR(t.color.a, 0.5f, 1e-4f);
    // At 2 s in all the text has risen 10 units and its alpha is 1 - 2 = -1; neither is clamped.
    run(1.5f);
    EXPECT_NEAR(o.position().y, 10, 1e-3f);
    EXPECT_NEAR(t.color.a, -1, 1e-4f);  // below zero: it never stops by itself
    EXPECT_FLOAT_EQ(t.color.r, 0.9f);
    EXPECT_FLOAT_EQ(t.color.g, 0.5f);
    // Fading past zero neither removes the object nor renames it; it is still found in the world.
    EXPECT_EQ(h.world().find_including_inactive("score"), &o);

    o.set_active(false);
    // An inactive text does not fade on, and once shown again it holds still too, because a time
    // scale of 0 makes the frame time 0.
    run(1);
    EXPECT_NEAR(t.color.a, -1, 1e-4f);
    h.world().time().time_scale = 0;  // frame time at the game's rate
    o.set_active(true);
    run(1);
    EXPECT_NEAR(t.color.a, -1, 1e-4f);
}

TEST_F(UiMotion, FloatingTextWithoutTextStillRises) {
    auto& o = element();
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    o.add<zulan::move_txt>();
    // after_show() adds its own frame to these 59, so exactly 60 frames of movement give 5 units.
    after_show(1 - 1 / 60.0f);
    log::set_quiet(false);
    // Sixty frames pass without a Text, yet the error is logged only once.
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_NEAR(o.position().y, 5, 1e-3f);
}

}  // namespace
