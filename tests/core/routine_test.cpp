// Pins the tick semantics written down in engine/core/routine.hpp.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.hpp"
#include "engine/testing/harness.hpp"
#include "tests/support/probe.hpp"

using namespace zl;

namespace {

// Drives routines started on a bare behaviour through a harness, frame by frame, and checks what
// they did after a number of steps. A routine runs inside start_routine up to its first wait, and
// the world resumes it from there as frames go by. The tests pin when a wait ends, with and
// without a pause, and what ends a routine: its last line, an exception, or its object being
// destroyed or hidden.
class Host : public Behaviour {};

struct Routines : ::testing::Test {
    testkit::Harness h{{}};
    Host* host = nullptr;
    void SetUp() override {
        // The registry is global and outlives each test's world, so the type is added only once.
        if (!Registry::global().find("test_host")) Registry::global().add<Host>("test_host");
        GameObject& o = h.world().create("host");
        host = &o.add<Host>();
        h.step();
    }
    uint64_t frame() { return h.world().time().frame_count; }
};

// The references are kept across waits, so the world and the vector must outlive the routine. With
// n = 3 it records four frames, one at the start and one after each wait.
Routine record_frames(World& w, std::vector<uint64_t>& out, int n) {
    for (int i = 0; i < n; ++i) {
        out.push_back(w.time().frame_count);
        co_await next_frame();
    }
    out.push_back(w.time().frame_count);
}

TEST_F(Routines, RunAtOnceToTheFirstWaitThenResumeExactlyOneFrameLater) {
    std::vector<uint64_t> frames;
    uint64_t f0 = frame();
    host->start_routine(record_frames(h.world(), frames, 3));
    EXPECT_EQ(frames, (std::vector<uint64_t>{f0}));
    h.step(5);
    EXPECT_EQ(frames, (std::vector<uint64_t>{f0, f0 + 1, f0 + 2, f0 + 3}));
    EXPECT_EQ(h.world().routine_count(), 0u);
}

Routine wait_then(double s, int& flag) {
    co_await wait(s);
    flag = 1;
}

TEST_F(Routines, WaitCountsGameTimeAndStallsWhilePaused) {
    int done = 0;
    host->start_routine(wait_then(1.0, done));
    // A frame is 1/60 s of game time, so one second ends on the 60th: 59 here, none while paused,
    // one after.
    h.step(59);
    EXPECT_EQ(done, 0);
    h.world().time().time_scale = 0;
    h.step(600);
    EXPECT_EQ(done, 0);
    h.world().time().time_scale = 1;
    h.step(1);
    EXPECT_EQ(done, 1);  // the 60th frame of game time

    int zero = 0;
    host->start_routine(wait_then(0, zero));
    EXPECT_EQ(zero, 0);  // never in the frame the wait began
    h.step(1);
    EXPECT_EQ(zero, 1);
}

Routine count_forever(int& n) {
    for (;;) {
        ++n;
        co_await wait(0.1);
    }
}

TEST_F(Routines, SurviveADisabledBehaviourAndEndWithTheirObject) {
    int n = 0;
    host->start_routine(count_forever(n));
    host->set_enabled(false);
    h.step(60);
    // One second holds about ten waits of 0.1 s, besides the count made at the start.
    EXPECT_GE(n, 10);
    h.world().destroy(host->object());
    h.step(1);
    int after = n;
    h.step(60);
    EXPECT_EQ(n, after);
    EXPECT_EQ(h.world().routine_count(), 0u);
}

TEST_F(Routines, EndWhenTheirObjectIsHidden) {
    int n = 0;
    host->start_routine(count_forever(n));
    host->object().set_active(false);
    h.step(60);
    // The single count is the one made inside start_routine, before the object was hidden.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(h.world().routine_count(), 0u);
}

// Waits one frame, turns the object, and starts itself again until it has turned `turns` times.
class Spinner : public Behaviour {
  public:
    int turns = 0;
    void start() override { start_routine(turn(), "turn"); }
    Routine turn() {
        co_await next_frame();
        object().rotate(-20);
        // The new routine reaches its own wait before this one returns, so the two overlap only
        // within this call and one is left between frames.
        if (--turns > 0) start_routine(turn(), "turn");
    }
};

TEST_F(Routines, ARoutineThatRestartsItselfDoesNotGrowAndEndsWhenItStopsRestarting) {
    if (!Registry::global().find("test_spinner")) Registry::global().add<Spinner>("test_spinner");
    GameObject& wheel = h.world().create("wheel");
    wheel.add<Spinner>().turns = 1000;
    h.step(1);  // start: the first turn waits for the next frame
    EXPECT_EQ(h.world().routine_count(), 1u);
    h.step(999);
    EXPECT_EQ(h.world().routine_count(), 1u);
    // The rotation adds up without wrapping at 360, so 999 turns read -19980.
    EXPECT_NEAR(wheel.local_rotation(), -20.0f * 999, 1e-2);
    h.step(1);
    EXPECT_EQ(h.world().routine_count(), 0u);
    EXPECT_NEAR(wheel.local_rotation(), -20.0f * 1000, 1e-2);
}

Routine throws_after_a_frame() {
    co_await next_frame();
    throw std::runtime_error("fuel can missing");
}

TEST_F(Routines, ExceptionsAreLoggedWithTheRoutineName) {
    log::set_quiet(true);
    // The log's counts are global, so errors from earlier tests are cleared first.
    log::reset_counts();
    host->start_routine(throws_after_a_frame(), "refill");
    h.step(2);
    log::set_quiet(false);
    EXPECT_EQ(log::count(log::Level::Error), 1);
    EXPECT_NE(log::last(log::Level::Error).find("refill"), std::string::npos);
    EXPECT_NE(log::last(log::Level::Error).find("fuel can missing"), std::string::npos);
    EXPECT_EQ(h.world().routine_count(), 0u);
}

Routine wait_unscaled_then(int& flag) {
    co_await wait_unscaled(0.5);
    flag = 1;
}

TEST_F(Routines, UnscaledWaitsRunWhilePaused) {
    int done = 0;
    h.world().time().time_scale = 0;
    host->start_routine(wait_unscaled_then(done));
    h.step(31);
    EXPECT_EQ(done, 1);
}

}  // namespace
