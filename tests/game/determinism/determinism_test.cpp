// The same ride level, seed and inputs (the autopilot's) give the same world state after the
// same frames: in two runs of one process, and in every build type (Debug, Release, the
// sanitizer builds, GCC and clang), against one golden hash per level. A change that moves the
// state on purpose (new content, tuned riding) updates the golden file:
//   ZULAN_UPDATE_GOLDEN=1 build/tests/zulan_tests --gtest_filter='Determinism*'
// and the new tests/game/determinism/golden_state.json is committed with the change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/registry.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/game_types.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kGolden =
    fs::path(ZULAN_CONTENT_DIR).parent_path() / "tests/game/determinism/golden_state.json";
constexpr uint64_t kSeed = 7;
constexpr double kSeconds = 20;  // of game time, at 60 frames a second

std::string played_hash(const std::string& scene) {
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, kSeed);
    if (!h.load(scene)) return "not loaded";
    zulan::Autopilot pilot;
    zulan::AutopilotRun::Limits limits;
    limits.max_game_sec = kSeconds;
    limits.max_frames = int(kSeconds * 60);
    zulan::AutopilotRun::play(h.world(), pilot, limits);
    return fmt::format("{:016x}", h.world().state_hash());
}

TEST(Determinism, EveryRideLevelReachesItsGoldenStateHash) {
    zulan::register_game_types(zl::Registry::global());
    zl::testkit::Harness probe;
    std::map<std::string, std::string> now;
    for (const auto& s : probe.content().build_list())
        if (s.exists && s.name.rfind("ride_", 0) == 0) now[s.name] = played_hash(s.name);
    ASSERT_FALSE(now.empty());

    // Across runs: the first level again, in the same process.
    const auto& first = *now.begin();
    EXPECT_EQ(played_hash(first.first), first.second) << first.first << " differs between runs";

    if (std::getenv("ZULAN_UPDATE_GOLDEN")) {
        std::ofstream(kGolden) << nlohmann::json(now).dump(2) << "\n";
        GTEST_SKIP() << "wrote " << kGolden;
    }
    std::map<std::string, std::string> golden;
    if (std::ifstream in(kGolden); in)
        golden =
            nlohmann::json::parse(in, nullptr, false).get<std::map<std::string, std::string>>();
    for (const auto& [scene, hash] : now)
        EXPECT_EQ(hash, golden[scene])
            << scene << ": the state after " << kSeconds << " s of the autopilot on seed " << kSeed
            << " moved. If on purpose, update the golden file (see the top of this test).";
}

}  // namespace
