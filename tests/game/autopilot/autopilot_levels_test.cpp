// The story ride levels played to their end: each must be winnable by steering through the
// screen and the buttons alone on most seeds, and none may be won by sitting still in one lane.
// The levels are every ride-level file (`"expand": "ride"`) of the build list, so a level joins
// these tests as soon as it is listed and made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/registry.hpp"
#include "engine/scene/content.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "tests/support/shell.hpp"

namespace {

// The game's content/, loaded once for the list of rides and their test names.
const zl::ContentLibrary& game_content() {
    static const zl::ContentLibrary content = [] {
        zl::ContentLibrary c;
        std::vector<std::string> errors;
        c.load(ZULAN_CONTENT_DIR, errors);
        return c;
    }();
    return content;
}

// Build indices of the ride levels in content/.
std::vector<int> ride_levels() {
    const zl::ContentLibrary& content = game_content();
    std::vector<int> out;
    for (const auto& s : content.build_list()) {
        if (!s.exists) continue;
        std::ifstream in(s.file);
        auto j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        if (j.is_object() && j.value("expand", "") == "ride") out.push_back(s.index);
    }
    return out;
}

struct AutopilotLevels : ::testing::TestWithParam<int> {
    void SetUp() override { zulan::register_game_types(zl::Registry::global()); }

    // One run on a fresh, in-memory saved progress: the first ride, no coins.
    static zulan::AutopilotRun play(int level, uint64_t seed, zulan::Autopilot::Settings s) {
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
        EXPECT_TRUE(h.load(level));
        zulan::Autopilot pilot(s);
        return zulan::AutopilotRun::play(h.world(), pilot);
    }
};

TEST(AutopilotLevelList, TheStoryRidesAreFound) {
    // The first ride levels of the story; a broken level file would drop out of the list.
    auto levels = ride_levels();
    for (int b : {2, 3, 6, 7, 10, 18, 22})
        EXPECT_NE(std::find(levels.begin(), levels.end(), b), levels.end()) << "build index " << b;
}

TEST_P(AutopilotLevels, WinsAtLeastEightOfTenSeeds) {
    const int level = GetParam();
    int victories = 0;
    std::string runs;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        zulan::AutopilotRun run = play(level, seed, {});
        EXPECT_FALSE(run.no_rider) << "level " << level << " has no rider tagged \"Player\"";
        if (run.result == zulan::Autopilot::Victory) ++victories;
        runs += "  seed " + std::to_string(seed) + ": " + run.line() + "\n";
    }
    EXPECT_GE(victories, 8) << "level " << level << ":\n" << runs;
}

TEST_P(AutopilotLevels, StayingInAnyOneLaneLosesOnAtLeastEightOfTenSeeds) {
    const int level = GetParam();
    for (int lane = 0; lane < 4; ++lane) {
        zulan::Autopilot::Settings s;
        s.stay_lane = lane;
        int losses = 0;
        std::string runs;
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            zulan::AutopilotRun run = play(level, seed, s);
            if (run.result != zulan::Autopilot::Victory) ++losses;
            runs += "  seed " + std::to_string(seed) + ": " + run.line() + "\n";
        }
        EXPECT_GE(losses, 8) << "level " << level << ", staying in lane " << lane << ":\n" << runs;
    }
}

TEST_F(AutopilotLevels, TheStayStrategyTakesItsLaneAndThenTouchesNothing) {
    // The first ride: it goes to the farthest lane and keeps it to the end of the run, never
    // brakes (the brake pad stays new) and never pulls a wheelie (no wheelie distance).
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, 3);
    ASSERT_TRUE(h.load(2));
    zulan::Autopilot::Settings s;
    s.stay_lane = 3;
    zulan::Autopilot pilot(s);
    bool reached = false, left_the_lane = false;
    zulan::AutopilotRun run =
        zulan::AutopilotRun::play(h.world(), pilot, zulan::AutopilotRun::Limits{}, [&](zl::World&) {
            if (pilot.view().lane == 3) reached = true;
            if (reached && pilot.view().lane != 3) left_the_lane = true;
        });
    EXPECT_EQ(pilot.lane_changes(), 3);
    EXPECT_TRUE(reached);
    EXPECT_FALSE(left_the_lane);
    EXPECT_NE(run.result, zulan::Autopilot::Running);
    EXPECT_GT(run.time_sec, 5) << run.line();
    auto* gm = h.find("GameManager")->get<zulan::Gamemanager>();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->txttak, 0);
    auto* lent = h.find("Lent")->get<zl::Image>();
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(lent->fill_amount, 0);
}

// A ride's test name says its scene as well as its build index ("ride_8_build_index_12"):
// the numbers of the rides and of the build list are not the same.
std::string ride_test_name(int level) {
    const zl::SceneInfo* s = game_content().scene_by_index(level);
    return (s ? s->name + "_" : std::string()) + "build_index_" + std::to_string(level);
}

INSTANTIATE_TEST_SUITE_P(StoryRides, AutopilotLevels, ::testing::ValuesIn(ride_levels()),
                         [](const auto& info) { return ride_test_name(info.param); });

// The numbers above are the command line's: `zulan --headless --autopilot --scene S --seed N`
// on a fresh data folder plays the frames these tests play, to the same result line (its time
// to the hundredth of a second, coins, cause and chases): a loss late in a ride, a ride with
// police chases, and the late-seeing human model, whose noise comes from the seed.
TEST(AutopilotCommandLine, PlaysTheFramesOfTheInProcessRun) {
    zulan::register_game_types(zl::Registry::global());
    struct Case {
        const char* scene;
        uint64_t seed;
        const char* policy;
    } cases[] = {
        {"ride_8", 4, "autopilot"}, {"ride_5", 203, "autopilot"}, {"ride_2", 7, "human:300"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " seed " + std::to_string(c.seed) + " " + c.policy);
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, c.seed);
        ASSERT_TRUE(h.load(c.scene));
        zulan::Autopilot::Settings s;
        ASSERT_TRUE(zulan::Autopilot::parse_policy(c.policy, c.seed, s));
        zulan::Autopilot pilot(s);
        const std::string in_process = zulan::AutopilotRun::play(h.world(), pilot).line();

        const std::filesystem::path data =
            std::filesystem::temp_directory_path() /
            ("zulan-ride-cli-" + std::to_string(::getpid()) + "-" + std::to_string(c.seed));
        auto r = zl::testkit::run_shell(
            std::string(ZULAN_BINARY) + " --headless --autopilot" + " --scene " + c.scene +
            " --policy " + c.policy + " --seed " + std::to_string(c.seed) + " --content " +
            ZULAN_CONTENT_DIR + " --data-dir " + data.string() + " 2>/dev/null </dev/null");
        std::filesystem::remove_all(data);
        ASSERT_EQ(WEXITSTATUS(r.status), 0) << r.out;
        EXPECT_EQ(r.out, in_process + "\n");
    }
}

}  // namespace
