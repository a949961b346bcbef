/*
 * Drives animators in a headless world and checks what they show, what they call and what they
 * log, then checks how controller JSON is parsed. Most cases build a controller with the small
 * JSON helpers, hand it to rig(), which registers it and attaches it to a new object, and then
 * alternate parameter changes with fixed 50 ms steps. Results are read from the animator's state,
 * the object's sprite, the probe's fields, the shared state journal and the log counters. The
 * parser cases need no world and work on the returned controller and its error list. Expected
 * times are counted in steps, so changing the step length or a frame duration shifts them.
 */
#include <gtest/gtest.h>

#include "engine/scene/content.hpp"
#include "tests/anim/anim_fixture.hpp"

using namespace zl;
using namespace zl::test_support;

namespace {

// Builds a clip whose frames all last the same time, so its length is the frame count times
// frame_duration: three frames at 0.1 s make 0.3 s, or six steps of the fixture.
json clip(std::vector<std::string> frames, float frame_duration = 0.1f, bool loop = true) {
    return {{"frames", frames}, {"frame_duration", frame_duration}, {"loop", loop}};
}
// The keys of extra are copied in last, so they add fields such as behaviours, events or speed,
// and would replace name or clip if they used those keys.
json state(const std::string& name, json c, json extra = json::object()) {
    json s = {{"name", name}, {"clip", std::move(c)}};
    for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
    return s;
}
json cond(const std::string& p, bool v = true) {
    return {{"parameter", p}, {"value", v}};
}

// An empty subclass, so these cases are reported under their own suite name while sharing the
// fixture's setup.
class AnimatorTest : public AnimFixture {};

TEST_F(AnimatorTest, TriggerEntersStateWhoseBehaviourHearsEnterAndExitOnceEach) {
    json c = {{"parameters", {{{"name", "brake"}, {"type", "trigger"}}}},
              {"default_state", "ride"},
              {"states",
               {state("ride", clip({"ride_0", "ride_1"})),
                state("brake", clip({"brake_0", "brake_1"}, 0.1f, false),
                      {{"behaviours", {"test_journal"}}})}},
              {"transitions",
               {{{"from", "any"}, {"to", "brake"}, {"conditions", {cond("brake")}}},
                {{"from", "brake"}, {"to", "ride"}, {"exit_time", true}}}}};
    // Setting the controller enters the default state at once, which is why the state can be
    // checked before the first step.
    Rig r = rig("brake_once", c);
    EXPECT_EQ(r.anim->current_state(), "ride");
    step(3);
    EXPECT_TRUE(state_journal().empty());

    r.anim->set_trigger("brake");
    EXPECT_TRUE(r.anim->is_in_state("ride")) << "parameters act at the animator's next step";
    // Entering a state starts its clip at time 0 within this step, so the first brake frame is
    // showing when the step ends.
    step();
    EXPECT_TRUE(r.anim->is_in_state("brake"));
    EXPECT_EQ(r.sprite->sprite, "brake_0");
    EXPECT_FALSE(r.anim->is_trigger_set("brake")) << "the transition used the trigger up";
    EXPECT_EQ(state_journal(), (std::vector<std::string>{"enter brake"}));

    // The brake clip lasts 0.2 s; then the exit-time transition leads back, and the used-up
    // trigger does not bring the brake state back.
    step(10);
    // Ten steps are 0.5 s: the brake clip ends after four of them and the other six are spent in
    // ride. The exit line says "now ride" because the animator has already moved to the new state
    // when the old one's behaviours hear exit.
    EXPECT_TRUE(r.anim->is_in_state("ride"));
    EXPECT_EQ(state_journal(), (std::vector<std::string>{"enter brake", "exit brake (now ride)"}));
}

TEST_F(AnimatorTest, BoolsLeadBetweenStatesBothWays) {
    // No default_state is given, so the animator starts in the first state listed, idle. Each
    // state's only frame has the state's name, which lets one expected string check both state and
    // sprite below.
    json c = {{"parameters",
               {{{"name", "moving"}, {"type", "bool"}}, {{"name", "crashed"}, {"type", "bool"}}}},
              {"states",
               {state("idle", clip({"idle"})), state("run", clip({"run"})),
                state("fall", clip({"fall"}))}},
              {"transitions",
               {// Two conditions: both must hold. Listed first, it wins over run -> idle.
                {{"from", "any"},
                 {"to", "fall"},
                 {"conditions", {cond("crashed"), cond("moving", false)}}},
                {{"from", "idle"}, {"to", "run"}, {"conditions", {cond("moving")}}},
                {{"from", "run"}, {"to", "idle"}, {"conditions", {cond("moving", false)}}}}}};
    Rig r = rig("bools", c);
    struct Case {
        const char* param;
        bool value;
        const char* expect;
    };
    // The parameters keep their values from row to row. Setting moving to true twice leaves the
    // state at run. With crashed true, run stays because moving is still true; once moving turns
    // false, both the way to fall and the way to idle are open, and the earlier one in the list is
    // taken.
    const Case cases[] = {{"moving", true, "run"},   {"moving", true, "run"},
                          {"moving", false, "idle"}, {"moving", true, "run"},
                          {"crashed", true, "run"},  {"moving", false, "fall"}};
    for (auto& k : cases) {
        r.anim->set_bool(k.param, k.value);
        EXPECT_EQ(r.anim->get_bool(k.param), k.value);
        step();
        EXPECT_EQ(r.anim->current_state(), k.expect) << k.param << "=" << k.value;
        EXPECT_EQ(r.sprite->sprite, k.expect);
    }
    // "any" never re-enters the state it is in: the fall state stays, its time keeps running.
    step(4);
    EXPECT_EQ(r.anim->current_state(), "fall");
    // Four steps of 0.05 s since the step that entered fall, which itself added no time. Entering
    // the state again would have set the time back to 0.
    EXPECT_NEAR(r.anim->state_time(), 0.2, 1e-4);
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheClipEnd) {
    // The parameter's default of true makes its condition hold without any set_bool call, so the
    // exit time alone decides when intro is left.
    json c = {
        {"parameters", {{{"name", "go"}, {"type", "bool"}, {"default", true}}}},
        {"states",
         {state("intro", clip({"i0", "i1", "i2"}, 0.1f, false)),
          state("half", clip({"h0", "h1"}, 0.1f, true)), state("end", clip({"e"}))}},
        {"transitions",
         {// The condition holds from the start; the transition still waits for the end.
          {{"from", "intro"}, {"to", "half"}, {"conditions", {cond("go")}}, {"exit_time", true}},
          {{"from", "half"}, {"to", "end"}, {"exit_time", 1.5}, {"duration", 0.25}}}}};
    // After five steps the clip is at 0.25 of 0.3 s, a normalised time of about 0.83, and the
    // third frame has been showing since 0.2 s.
    Rig r = rig("exit_time", c);
    step(5);  // 0.25 s of a 0.3 s clip
    EXPECT_TRUE(r.anim->is_in_state("intro"));
    EXPECT_NEAR(r.anim->normalized_time(), 0.25 / 0.3, 1e-4);
    EXPECT_EQ(r.sprite->sprite, "i2");
    // The sixth step reaches 0.3 s, the end of the clip, and the transition is taken in that same
    // step.
    step();
    EXPECT_TRUE(r.anim->is_in_state("half"));
    // A normalised exit time past 1 on a looping clip: one and a half passes of 0.2 s.
    step(5);
    EXPECT_TRUE(r.anim->is_in_state("half"));
    // The half state began at time 0, so 1.5 passes of 0.2 s are complete at 0.3 s, on its sixth
    // step. The transition's duration of 0.25 does not hold back the change of current state.
    step();
    EXPECT_TRUE(r.anim->is_in_state("end"));
}

TEST_F(AnimatorTest, LoopingClipCyclesFramesAtTheirTimesAndAOneShotClipHoldsItsLastFrame) {
    // The spin clip gives each frame its own duration, 0.1, 0.2 and 0.1 s, for a pass of 0.4 s.
    json c = {
        {"parameters", {{{"name", "stop"}, {"type", "trigger"}}}},
        {"states",
         {state("spin",
                {{"frames", {"a", "b", "c"}}, {"durations", {0.1, 0.2, 0.1}}, {"loop", true}}),
          state("once", clip({"x", "y"}, 0.1f, false))}},
        {"transitions", {{{"from", "spin"}, {"to", "once"}, {"conditions", {cond("stop")}}}}}};
    Rig r = rig("loop", c);
    EXPECT_EQ(r.sprite->sprite, "a") << "the first frame shows as soon as the state is entered";
    // Frame boundaries at 0.1 (b), 0.3 (c), 0.4 (a again); each step is 0.05 s.
    const char* expect[] = {"a", "b", "b", "b", "b", "c", "c", "a", "a",
                            "b", "b", "b", "b", "c", "c", "a", "a", "b"};
    // Entry i is the frame after i + 1 steps. A time exactly on a boundary belongs to the next
    // frame: i = 1 is 0.10 s and shows b, and i = 7 is 0.40 s and shows a again.
    for (size_t i = 0; i < std::size(expect); ++i) {
        step();
        EXPECT_EQ(r.sprite->sprite, expect[i]) << "at " << (i + 1) * 0.05 << " s";
    }
    // Eighteen steps make 0.9 s, so the value is 2.25: two full passes and a quarter of the third.
    // It is not wrapped back into the range 0 to 1.
    EXPECT_NEAR(r.anim->normalized_time(), 0.9 / 0.4, 1e-4) << "a loop's normalised time grows";

    r.anim->set_trigger("stop");
    step();
    EXPECT_EQ(r.sprite->sprite, "x");
    // Twenty steps are 1 s, five times the length of this clip, and no transition leads out of the
    // state, so the last frame has to stay.
    step(20);
    EXPECT_EQ(r.sprite->sprite, "y");
    EXPECT_EQ(r.anim->current_sprite(), "y");
}

TEST_F(AnimatorTest, SpeedScalesClipTime) {
    // The state's own speed of 2 is multiplied by the animator's speed, and both scale how much
    // clip time a step adds.
    json c = {{"states", {state("s", clip({"a", "b", "c", "d"}), {{"speed", 2}})}}};
    Rig r = rig("speeds", c);
    r.anim->speed = 0.5f;  // 2 x 0.5: clip time runs with the clock
    // Three steps at an overall speed of 1 give 0.15 s, inside the second frame, which runs from
    // 0.1 to 0.2 s.
    step(3);
    EXPECT_EQ(r.sprite->sprite, "b");
    r.anim->speed = 2;  // now four times as fast: 0.15 + 0.2 = 0.35 s
    step();
    EXPECT_EQ(r.sprite->sprite, "d");
    r.anim->speed = 0;
    step(10);
    EXPECT_EQ(r.sprite->sprite, "d");
}

TEST_F(AnimatorTest, EventsCallNamedHandlersWithTheirArgumentOncePerPass) {
    json c = {{"states",
               {state("walk", clip({"w0", "w1", "w2"}),
                      {{"events",
                        {{{"time", 0.0}, {"handler", "bump"}},
                         {{"time", 0.1}, {"handler", "add"}, {"arg", 5}},
                         {{"time", 0.2}, {"handler", "set_label"}, {"arg", "step"}}}}})}}};
    Rig r = rig("events", c);
    // The value counts what the handlers did: bump adds 1 and add adds its argument, so the sums
    // below tell which events have fired.
    EXPECT_EQ(r.probe->value, 1) << "an event at time 0 fires on entering the state";
    step();
    EXPECT_EQ(r.probe->value, 1);
    step();  // 0.1 s
    // The event at 0.1 s fires in the step that lands exactly on its time: 1 + 5 = 6.
    EXPECT_EQ(r.probe->value, 6);
    EXPECT_EQ(r.probe->label, "");
    step(2);  // 0.2 s
    EXPECT_EQ(r.probe->label, "step");
    r.probe->label.clear();
    step(2);  // 0.3 s: the loop starts over, the time-0 event fires again
    EXPECT_EQ(r.probe->value, 7);
    step(2);
    // At 0.4 s the second pass reaches its 0.1 s event: 7 + 5 = 12.
    EXPECT_EQ(r.probe->value, 12);
    step(2);
    EXPECT_EQ(r.probe->label, "step");

    // One fast step over three passes (0.9 s of clip) fires each event three times.
    r.probe->value = 0;
    // Clip time stands at 0.5 s, and 18 x 0.05 s carries it to 1.4 s. On the way bump is due at
    // 0.6, 0.9 and 1.2 s and add at 0.7, 1.0 and 1.3 s, so events passed over inside a single step
    // must each be found.
    r.anim->speed = 18;
    step();
    EXPECT_EQ(r.probe->value, 3 * (1 + 5));
}

TEST_F(AnimatorTest, EventWithNoReceiverIsLoggedOnce) {
    json c = {{"states",
               {state("s", clip({"a"}), {{"events", {{{"time", 0.05}, {"handler", "nobody"}}}}})}}};
    Rig r = rig("deaf", c);
    // The error is expected, so the log is quietened; the counters still count, and TearDown turns
    // quiet off again for the next test.
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    // One second covers ten passes of the 0.1 s clip, so the event comes due ten times, yet only
    // one error may be added.
    step(20);
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_NE(log::last(log::Level::Error).find("nobody"), std::string::npos);
    EXPECT_TRUE(r.anim->is_in_state("s"));
}

TEST_F(AnimatorTest, UnusedTriggerStaysSetUntilUsedOrReset) {
    json c = {
        {"parameters",
         {{{"name", "jump"}, {"type", "trigger"}}, {{"name", "ground"}, {"type", "bool"}}}},
        {"default_state", "air"},
        {"states",
         {state("air", clip({"air"})), state("ground", clip({"g"})), state("jump", clip({"j"}))}},
        {"transitions",
         {{{"from", "air"}, {"to", "ground"}, {"conditions", {cond("ground")}}},
          {{"from", "ground"}, {"to", "jump"}, {"conditions", {cond("jump")}}},
          {{"from", "jump"}, {"to", "air"}, {"conditions", {cond("ground", false)}}}}}};
    Rig r = rig("jumps", c);
    r.anim->set_trigger("jump");
    step(3);
    EXPECT_TRUE(r.anim->is_in_state("air"));
    EXPECT_TRUE(r.anim->is_trigger_set("jump")) << "no transition from here uses it";
    r.anim->set_bool("ground", true);
    // Both ground and jump are set by now, but this step goes only from air to ground. The waiting
    // trigger is used by the step after it.
    step();
    EXPECT_TRUE(r.anim->is_in_state("ground"));
    step();
    EXPECT_TRUE(r.anim->is_in_state("jump"));
    EXPECT_FALSE(r.anim->is_trigger_set("jump"));

    // Back on the ground with a trigger set then reset: no jump.
    r.anim->set_bool("ground", false);
    // With ground false this step leads from jump back to air, so that the landing can be
    // repeated.
    step();
    r.anim->set_trigger("jump");
    r.anim->reset_trigger("jump");
    r.anim->set_bool("ground", true);
    // The first step lands on the ground; the two after it would take the jump if the reset had
    // left the trigger set.
    step(3);
    EXPECT_TRUE(r.anim->is_in_state("ground"));
}

TEST_F(AnimatorTest, MissingControllerLogsOnceAndTheAnimatorDoesNothing) {
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    Rig a = rig("no_such_controller");
    Rig b = rig("no_such_controller");
    // Two animators ask for the same absent name, and the second one adds no further error.
    EXPECT_EQ(log::count(log::Level::Error), errors + 1) << "once per controller name";
    EXPECT_NE(log::last(log::Level::Error).find("no_such_controller"), std::string::npos);
    // A sprite set by hand shows whether an animator without a controller writes to the renderer:
    // the value must survive five steps.
    a.sprite->sprite = "kept";
    a.anim->set_trigger("x");
    a.anim->set_bool("y", true);
    step(5);
    EXPECT_FALSE(a.anim->has_controller());
    EXPECT_EQ(a.anim->current_state(), "");
    // The current state reads as an empty string here, but that does not count as being in a state
    // with an empty name.
    EXPECT_FALSE(a.anim->is_in_state(""));
    EXPECT_FALSE(a.anim->get_bool("y"));
    EXPECT_EQ(a.sprite->sprite, "kept");
    EXPECT_FALSE(b.anim->has_controller());
}

TEST_F(AnimatorTest, UnknownParameterWarnsAndChangesNothing) {
    json c = {{"parameters", {{{"name", "on"}, {"type", "bool"}}}},
              {"states", {state("s", clip({"a"}))}}};
    Rig r = rig("params", c);
    log::set_quiet(true);
    int warns = log::count(log::Level::Warn);
    r.anim->set_bool("off", true);
    r.anim->set_trigger("on");  // a bool, not a trigger
    // Release builds log no content warnings; the parameter is left alone in every build.
    EXPECT_EQ(log::count(log::Level::Warn), warns + (log::kContentWarnings ? 2 : 0));
    // Pulling a trigger by the name of a bool must not switch that bool on.
    EXPECT_FALSE(r.anim->get_bool("on"));
}

TEST_F(AnimatorTest, ReenabledAnimatorStartsOverUnlessToldToKeepItsState) {
    json c = {
        {"parameters", {{{"name", "go"}, {"type", "trigger"}}}},
        {"states",
         {state("a", clip({"a"})), state("b", clip({"b"}), {{"behaviours", {"test_journal"}}})}},
        {"transitions", {{{"from", "a"}, {"to", "b"}, {"conditions", {cond("go")}}}}}};
    // Both passes register the same controller name in one world, so adding a name a second time
    // has to succeed. Each pass makes its own object.
    for (bool keep : {false, true}) {
        Rig r = rig("reenable", c);
        r.anim->keep_state_on_disable = keep;
        r.anim->set_trigger("go");
        step();
        ASSERT_TRUE(r.anim->is_in_state("b"));
        r.obj->set_active(false);
        step();
        r.obj->set_active(true);
        // Checked with no step after the object is active again: the restart into the first state,
        // or the return to b, happens on activation, and the sprite follows at once.
        EXPECT_EQ(r.anim->current_state(), keep ? "b" : "a") << "keep=" << keep;
        EXPECT_EQ(r.sprite->sprite, keep ? "b" : "a");
    }
}

TEST_F(AnimatorTest, ScenesSetTheControllerByNameAndButtonsCanPullTriggers) {
    json c = {{"parameters", {{{"name", "go"}, {"type", "trigger"}}}},
              {"default_state", "b"},
              {"states", {state("a", clip({"a"})), state("b", clip({"b"}))}},
              {"transitions", {{{"from", "b"}, {"to", "a"}, {"conditions", {cond("go")}}}}}};
    ASSERT_TRUE(controllers().add("from_scene", c));
    json obj = {
        {"name", "door"},
        {"components", {{{"type", "Animator"}, {"controller", "from_scene"}, {"speed", 2}}}}};
    h.content().add_scene("s", {{"format", 1}, {"objects", {obj}}});
    ASSERT_TRUE(h.load("s"));
    auto* a = h.find("door")->get<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 2);
    // The default state is the second one listed, so this shows that the name in default_state was
    // followed and not just the first state taken.
    EXPECT_TRUE(a->is_in_state("b"));
    // Calls the method by its registered name with a string argument, the way data can name a call
    // without any C++ code for it.
    EXPECT_TRUE(Registry::call(*a, "set_trigger", std::string("go")));
    // This is the harness's own step, not the fixture's 50 ms one. The transition has no exit
    // time, so the length of the step does not matter.
    h.step();
    EXPECT_TRUE(a->is_in_state("a"));
}

TEST_F(AnimatorTest, StateBehavioursAreConfiguredFromTheirEntryAndAnUnknownOneIsSkipped) {
    json c = {{"states",
               {state("s", clip({"a"}),
                      {{"behaviours",
                        {{{"type", "test_journal"}, {"label", "first"}},
                         "no_such_behaviour",
                         "test_journal"}}}),
                state("t", clip({"b"}))}}};
    // Quiet must be set before rig(), because the unknown behaviour is reported while the
    // controller is being added or entered.
    log::set_quiet(true);
    int errors = log::count(log::Level::Error);
    Rig r = rig("configured", c);
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    // The behaviours on either side of the unknown one still run, in the order listed. An entry
    // given as a bare string has no label, so its line ends after the state's name.
    EXPECT_EQ(state_journal(), (std::vector<std::string>{"enter s first", "enter s"}));
    state_journal().clear();
    // play() switches immediately, without a step, and the old state's behaviours hear exit in the
    // same order as they heard enter.
    EXPECT_TRUE(r.anim->play("t"));
    EXPECT_EQ(state_journal(),
              (std::vector<std::string>{"exit s first (now t)", "exit s (now t)"}));
    // A state name the controller lacks gives false and leaves the current state as it was.
    EXPECT_FALSE(r.anim->play("nowhere"));
    EXPECT_TRUE(r.anim->is_in_state("t"));
}

TEST_F(AnimatorTest, ABehaviourThatSwitchesStateOnEnterLeavesTheRestOfThatEntryUndone) {
    json c = {
        {"states",
         {state("start", clip({"s"}),
                {{"behaviours",
                  {"test_journal", {{"type", "test_redirect"}, {"to", "next"}}, "test_journal"}},
                 {"events", {{{"time", 0}, {"handler", "bump"}}}}}),
          state("next", clip({"n"}), {{"behaviours", {"test_journal"}}})}}};
    // Entering start happens inside rig(): the first behaviour notes enter, then the redirect
    // calls play() from within its own enter hook. That nested switch runs the exit of start and
    // the whole entry of next before the outer entry gets control back, and the outer entry must
    // then stop.
    Rig r = rig("redirect", c);
    EXPECT_TRUE(r.anim->is_in_state("next"));
    EXPECT_EQ(r.sprite->sprite, "n");
    EXPECT_EQ(r.probe->value, 0) << "the left state's entry event does not fire";
    // The behaviour after the redirect never heard enter, so it hears no exit either.
    EXPECT_EQ(state_journal(),
              (std::vector<std::string>{"enter start", "exit start (now next)", "enter next"}));
    // Later steps must not resume the abandoned entry or lead back to start.
    step(3);
    EXPECT_TRUE(r.anim->is_in_state("next"));
}

// --- the controller file ---

TEST(AnimationControllerFile, ProblemsAreReportedWithTheirPathAndTheRestIsKept) {
    // Each problem sits at a known index, so its path can be looked for in the errors. Only the
    // first parameter and the last transition are wholly valid.
    json c = {
        {"parameters",
         {{{"name", "a"}, {"type", "bool"}},
          {{"name", "a"}, {"type", "bool"}},
          {{"name", "n"}, {"type", "float"}}}},
        {"default_state", "missing"},
        {"states",
         {state("one", {{"frames", {"x", "y"}}, {"durations", {0.1}}, {"frame_duration", -1}}),
          state("two", clip({"z"}), {{"events", {{{"time", 5}, {"handler", "h"}}}}})}},
        {"transitions",
         {{{"from", "one"}, {"to", "nowhere"}, {"exit_time", true}},
          {{"from", "one"}, {"to", "two"}, {"conditions", {cond("nope")}}},
          {{"from", "one"}, {"to", "two"}},
          {{"from", "one"}, {"to", "two"}, {"conditions", {cond("a")}}}}},
        {"colour", "red"}};
    std::vector<std::string> errors;
    auto ctl = parse_animation_controller(c, "bad", "bad.json", errors);
    ASSERT_NE(ctl, nullptr);
    // Looks for a part of the message, so the checks below depend on the path and not on the
    // wording after it.
    auto has = [&](const std::string& s) {
        for (auto& e : errors)
            if (e.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("bad.json: /parameters/1/name"));
    EXPECT_TRUE(has("/parameters/2/type"));
    EXPECT_TRUE(has("/default_state"));
    EXPECT_TRUE(has("/states/0/clip/durations"));
    EXPECT_TRUE(has("/states/0/clip/frame_duration"));
    EXPECT_TRUE(has("/states/1/events/0/time"));
    EXPECT_TRUE(has("/transitions/0/to"));
    EXPECT_TRUE(has("/transitions/1/conditions/0/parameter"));
    // This transition has neither a condition nor an exit time, so nothing would say when to take
    // it.
    EXPECT_TRUE(has("/transitions/2"));
    EXPECT_TRUE(has("/colour"));
    // The second "a" and the float parameter are dropped, which leaves one.
    EXPECT_EQ(ctl->params.size(), 1u);
    // An unknown default state falls back to index 0, the first state.
    EXPECT_EQ(ctl->default_state, 0);
    // One duration for two frames does not match and -1 is not usable, so both frames get 0.1 s
    // and the clip lasts 0.2 s.
    EXPECT_NEAR(ctl->states[0].clip.length, 0.2, 1e-6) << "bad durations fall back to 0.1 s";
    // The event's time of 5 lies beyond the one-frame clip of 0.1 s and is brought back to its
    // end.
    EXPECT_NEAR(ctl->states[1].events[0].time, 0.1, 1e-6) << "clamped into the clip";
    ASSERT_EQ(ctl->transitions.size(), 1u);
    // Transitions store their target as an index into states, and "two" is index 1.
    EXPECT_EQ(ctl->transitions[0].to, 1);

    errors.clear();
    // Without at least one state there is nothing to fall back on, so the result is null instead
    // of a repaired controller. The same goes for a root that is not an object.
    EXPECT_EQ(parse_animation_controller({{"states", json::array()}}, "empty", "e.json", errors),
              nullptr);
    EXPECT_EQ(parse_animation_controller(json::array(), "arr", "a.json", errors), nullptr);
}

TEST(AnimationControllerFile, TheSampleInTheContentFolderLoadsCleanly) {
    ControllerLibrary lib;
    lib.set_root(ZULAN_CONTENT_DIR);
    // The count is taken before loading and compared afterwards, so errors logged by earlier tests
    // do not matter.
    int errors = log::count(log::Level::Error);
    auto c = lib.get("sample_bike");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(log::count(log::Level::Error), errors);
    EXPECT_EQ(lib.get("sample_bike"), c) << "read once, then kept";
    EXPECT_GE(c->states.size(), 2u);
    EXPECT_FALSE(c->transitions.empty());
}

}  // namespace

namespace zl::test_support {
namespace {

// A ride's wheelie: the bike child and the hero child change pose together, the hero in the
// outfit its sprite resolver shows.
TEST_F(AnimFixture, ClipsAndTracksSetSpritesOnChildrenWithTheirResolverLabel) {
    // Both states drive two children by name: the clip's target is the bike and the track's target
    // is the hero. The {label} part of a frame name is filled in from the hero's resolver, so one
    // controller serves each outfit. The first condition gives no value and holds when the
    // parameter is true.
    json ctl = {
        {"format", 1},
        {"parameters", json::array({{{"name", "tak1"}, {"type", "bool"}}})},
        {"default_state", "ride"},
        {"states",
         json::array(
             {{{"name", "ride"},
               {"clip", {{"target", "ride"}, {"frames", {"bike"}}}},
               {"tracks", json::array({{{"target", "zulan"}, {"frames", {"zulan_{label}"}}}})}},
              {{"name", "wheelie"},
               {"clip", {{"target", "ride"}, {"frames", {"bike_up"}}}},
               {"tracks",
                json::array({{{"target", "zulan"}, {"frames", {"zulan_{label}_up"}}}})}}})},
        {"transitions",
         json::array(
             {{{"from", "ride"},
               {"to", "wheelie"},
               {"conditions", json::array({{{"parameter", "tak1"}}})}},
              {{"from", "wheelie"},
               {"to", "ride"},
               {"conditions", json::array({{{"parameter", "tak1"}, {"value", false}}})}}})}};
    Rig r = rig("ride_rig", ctl);
    // The children are created after rig() has already entered ride, so the step below is what
    // puts the first sprites on them.
    GameObject& bike = h.world().create("ride", r.obj);
    auto& bike_sprite = bike.add<SpriteRenderer>();
    GameObject& hero = h.world().create("zulan", r.obj);
    auto& hero_sprite = hero.add<SpriteRenderer>();
    auto& outfit = hero.add<SpriteResolver>();
    outfit.category = "zulan";
    outfit.set_label("C");
    step();
    EXPECT_EQ(bike_sprite.sprite, "bike");
    EXPECT_EQ(hero_sprite.sprite, "zulan_C");
    r.anim->set_bool("tak1", true);
    // One step changes both children together; with label C, "zulan_{label}_up" becomes
    // "zulan_C_up".
    step();
    EXPECT_EQ(bike_sprite.sprite, "bike_up");
    EXPECT_EQ(hero_sprite.sprite, "zulan_C_up");
    EXPECT_EQ(r.sprite->sprite, "");  // the animator's own sprite is left alone
    r.anim->set_bool("tak1", false);
    step();
    EXPECT_EQ(hero_sprite.sprite, "zulan_C");
}

}  // namespace
}  // namespace zl::test_support
