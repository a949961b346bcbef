// Every score level is finishable: the autopilot, working only the ride buttons, finishes at
// least 8 of the seeds 1 to 10 (seeds vary the start and jitter the inputs).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/content.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/score/ScoreAutopilot.hpp"
#include "game/score/gamemanager2.hpp"

using namespace zl;

namespace {

class ScoreLevelFinishable : public ::testing::TestWithParam<int> {};

std::string scene_name(int n) {
    return "score_" + std::to_string(n);
}

bool exists(int n) {
    return std::filesystem::exists(std::filesystem::path(ZULAN_CONTENT_DIR) / "scenes" /
                                   (scene_name(n) + ".json"));
}

zulan::ScoreAutopilot::Run ride(int level, uint64_t seed,
                                std::vector<float>* star_times = nullptr) {
    testkit::Harness h(ZULAN_CONTENT_DIR, seed);
    EXPECT_TRUE(h.load(scene_name(level)));
    if (star_times)
        if (auto* gm = h.world().find_first<zulan::gamemanager2>()) *star_times = gm->star_times;
    return zulan::ScoreAutopilot::play(h.world(), seed);
}

TEST_P(ScoreLevelFinishable, AtLeastEightOfTenSeedsFinish) {
    const int n = GetParam();
    ASSERT_TRUE(exists(n)) << scene_name(n) << " is listed in the build list but has no file";
    zulan::register_game_types(Registry::global());
    log::set_quiet(true);
    int finished = 0;
    std::string lines;
    std::vector<double> times;
    std::vector<float> star_times;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        zulan::ScoreAutopilot::Run run = ride(n, seed, &star_times);
        finished += run.result == zulan::ScoreAutopilot::Finish;
        if (run.result == zulan::ScoreAutopilot::Finish) times.push_back(run.time_sec);
        lines += "seed " + std::to_string(seed) + ": " + run.line() + "\n";
    }
    log::set_quiet(false);
    EXPECT_GE(finished, 8) << scene_name(n) << "\n" << lines;
    // Three stars within 10 % of the careful autopilot's time: the level's first target is the
    // median finish plus a tenth (give or take a second), the second one later still.
    ASSERT_FALSE(times.empty());
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    ASSERT_EQ(star_times.size(), 2u) << scene_name(n) << " sets no star_times";
    EXPECT_NEAR(star_times[0], median * 1.1, 1.0) << scene_name(n) << "\n" << lines;
    EXPECT_GT(star_times[1], star_times[0]);
}

INSTANTIATE_TEST_SUITE_P(Levels, ScoreLevelFinishable, ::testing::Range(1, 21),
                         [](const auto& info) { return "score_" + std::to_string(info.param); });

TEST(ScoreAutopilotRun, SameSeedPlaysTheSameRide) {
    zulan::register_game_types(Registry::global());
    log::set_quiet(true);
    zulan::ScoreAutopilot::Run a = ride(1, 7), b = ride(1, 7);
    log::set_quiet(false);
    EXPECT_EQ(a.line(), b.line());
    EXPECT_EQ(a.frames, b.frames);
}

// The policy on its own: a nose far above the ground's slope is pushed down and loses the gas;
// a low nose in the air is lifted.
TEST(ScoreAutopilotDecide, TiltsTowardsTheGroundAndEasesTheGas) {
    zulan::ScoreAutopilot::Settings s;
    zulan::ScoreAutopilot::View v;
    v.found = true;
    v.vx = 8;
    struct Case {
        bool grounded;
        float angle, slope;
        int tilt;
        bool gas;
    };
    const Case cases[] = {
        {true, 0, 0, 0, true},      // level on level ground: ride on
        {true, 40, 0, 1, false},    // wheelie: lean forward, gas off
        {true, 20, 20, 0, true},    // climbing along the slope
        {false, 30, 0, 1, false},   // airborne, nose high
        {false, -40, 0, -1, true},  // airborne, nose low: back, gas lifts it
    };
    for (const Case& c : cases) {
        v.grounded = c.grounded;
        v.angle = c.angle;
        v.slope_here = v.slope_ahead = v.slope_landing = c.slope;
        zulan::ScoreAutopilot::Decision d = zulan::ScoreAutopilot::decide(v, s);
        EXPECT_EQ(d.tilt, c.tilt) << c.angle << " on " << c.slope;
        EXPECT_EQ(d.gas, c.gas) << c.angle << " on " << c.slope;
    }
}

}  // namespace
