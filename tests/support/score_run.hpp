#pragma once
// A score run the game makes for a test: build/zulan --headless --scene score_N --autopilot
// --record F on a fresh --data-dir, and the run's result as the game's own replay tells it.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/shell.hpp"

namespace zl::test {

namespace fs = std::filesystem;

inline std::string read_whole_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ScoreRun {
    std::string recording;
    int xp = 0;
    double time = 0;  // as the game's replay tells it
};

// An autopilot run of `level` on `content`, recorded, and its result as the game replays it.
inline ScoreRun record_score_run(const fs::path& dir, const std::string& level,
                                 const fs::path& content, const std::string& extra = {}) {
    static int n = 0;
    const fs::path file = dir / ("run" + std::to_string(n) + ".txt");
    const fs::path data = dir / ("data" + std::to_string(n++));
    fs::create_directories(data);
    const std::string common = " --content " + content.string() + " --data-dir " + data.string();
    auto made = testkit::run_shell_exit(std::string(ZULAN_BINARY) + " --headless --scene " + level +
                                        " --autopilot --record " + file.string() + extra + common +
                                        " 2>/dev/null </dev/null");
    EXPECT_EQ(made.status, 0) << made.out;
    auto replay = testkit::run_shell(std::string(ZULAN_BINARY) + " --headless --replay " +
                                     file.string() + common + " 2>/dev/null </dev/null");
    ScoreRun r;
    r.recording = read_whole_file(file);
    std::smatch m;
    static const std::regex line(R"(result: \w+  time: ([0-9.]+)  xp: (-?\d+))");
    if (std::regex_search(replay.out, m, line)) {
        r.time = std::stod(m[1]);
        r.xp = std::stoi(m[2]);
    }
    return r;
}

}  // namespace zl::test
