// The story ride levels played to their end by the autopilot: each must be winnable by steering
// through the screen and the buttons alone, on most seeds. A level whose scene file is not made
// yet is skipped.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/registry.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/game_types.hpp"

namespace {

struct AutopilotLevels : ::testing::TestWithParam<int> {};

TEST_P(AutopilotLevels, WinsAtLeastEightOfTenSeeds) {
    const int level = GetParam();
    zulan::register_game_types(zl::Registry::global());
    {
        zl::testkit::Harness probe;
        const zl::SceneInfo* info = probe.content().scene_by_index(level);
        if (!info || !info->exists)
            GTEST_SKIP() << "scene at build index " << level << " is not made yet";
    }
    int victories = 0;
    std::string runs;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        // A fresh, in-memory saved progress for each run: the first ride, no coins.
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
        ASSERT_TRUE(h.load(level));
        zulan::Autopilot pilot;
        zulan::AutopilotRun run = zulan::AutopilotRun::play(h.world(), pilot);
        EXPECT_FALSE(run.no_rider) << "level " << level << " has no rider tagged \"Player\"";
        if (run.result == zulan::Autopilot::Victory) ++victories;
        runs += "  seed " + std::to_string(seed) + ": " + run.line() + "\n";
    }
    EXPECT_GE(victories, 8) << "level " << level << ":\n" << runs;
}

INSTANTIATE_TEST_SUITE_P(StoryRides, AutopilotLevels, ::testing::Values(2, 3, 6, 7, 10, 18, 22),
                         [](const auto& info) {
                             return "build_index_" + std::to_string(info.param);
                         });

}  // namespace
