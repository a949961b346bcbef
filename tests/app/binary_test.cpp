// The game binary's command-line modes, run as a player or CI would run them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;
};

Result run(const std::string& args, const std::string& env = {}) {
    std::string cmd = env + std::string(ZULAN_BINARY) + " " + args + " 2>&1 </dev/null";
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

struct Binary : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zulan-bin-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        write(dir / "content/project.json", R"({"format": 1, "tags": ["Untagged"]})");
        write(dir / "content/build_list.json", R"({"format": 1, "scenes": ["menu", "later"]})");
        write(
            dir / "content/scenes/menu.json",
            R"({"format": 1, "objects": [{"name": "a"}, {"name": "b", "children": [{"name": "c"}]}]})");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string flags() {
        return "--content " + (dir / "content").string() + " --data-dir " + (dir / "data").string();
    }
};

TEST_F(Binary, HeadlessRunPrintsOneSummaryLine) {
    auto r = run("--headless --scene menu --frames 30 --seed 4 " + flags());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("scene: menu (0)  frames: 30  time: 0.500  objects: 3  seed: 4"),
              std::string::npos)
        << r.out;
}

TEST_F(Binary, CheckContentPassesGoodContentAndFailsBrokenContentNamingFileAndPath) {
    auto ok = run("--check-content " + flags());
    EXPECT_EQ(ok.status, 0) << ok.out;
    write(
        dir / "content/scenes/later.json",
        R"({"format": 1, "objects": [{"name": "x", "components": [{"type": "Rigidbody", "mas": 2}]}]})");
    auto bad = run("--check-content " + flags());
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.out.find("later.json: /objects/0/components/0/mas: unknown field \"mas\""),
              std::string::npos)
        << bad.out;
}

// A mistyped command line says what is wrong and exits 2, so a script that smoke-tests a level
// fails on a typo instead of running the menu.
TEST_F(Binary, BadCommandLinesSayWhatIsWrongAndExitTwo) {
    struct Case {
        const char* args;  // after the content and data flags, where %s is this test's folder
        const char* says;
    } cases[] = {
        {"--headless --scene nosuch --frames 2",
         "no scene named \"nosuch\"; the scenes are: menu (0)"},
        {"--headless --scene 999 --frames 2", "no scene with build index 999"},
        {"--headless --scene 40 --frames 2", "no scene with build index 40"},
        {"--headless --scene later --frames 2", "scene \"later\" (1) is not made yet"},
        {"--headless --scene 1 --autopilot", "scene \"later\" (1) is not made yet"},
        {"--headless --scene menu --frames ''", "--frames takes a whole number"},
        {"--headless --scene menu --frames -5", "--frames takes a whole number"},
        {"--headless --scene menu --frames 4294967297", "--frames takes a whole number"},
        {"--headless --scene menu --frames 99999999999999999999", "--frames takes a whole number"},
        {"--headless --scene menu --frames 3x", "--frames takes a whole number"},
        {"--headless --scene menu --seed -1", "--seed takes a whole number"},
        {"--headless --scene menu --seed ' 4'", "--seed takes a whole number"},
        {"--headless --content /nonexistent/zulan",
         "--content /nonexistent/zulan: no content folder"},
        {"--check-content --content /nonexistent/zulan", "no content folder"},
        {"--scene menu --autopilot --story", "--autopilot --story needs --headless"},
        {"--bogus", "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = run(flags() + " " + c.args);
        EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("scene: "), std::string::npos) << "it ran: " << r.out;
    }
}

// Without a display a window cannot be shown: say so and stop, rather than run unseen.
TEST_F(Binary, AWindowWithoutADisplayExitsTwo) {
    auto r = run("--scene menu " + flags(),
                 "timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
    EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
    EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
}

// The autopilot in a window plays the ride the headless autopilot plays: the same frames, the
// same result line.
TEST(BinaryRide, TheWindowedAutopilotPlaysTheHeadlessRide) {
    const fs::path data = fs::temp_directory_path() / ("zulan-ride-" + std::to_string(::getpid()));
    const std::string common = "--scene ride_1 --autopilot --frames 150 --seed 3 --content " +
                               std::string(ZULAN_CONTENT_DIR) + " --data-dir " + data.string();
    auto headless = run("--headless " + common);
    auto window = run(common, "timeout 60 env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ");
    fs::remove_all(data);
    EXPECT_EQ(WEXITSTATUS(headless.status), 0) << headless.out;
    EXPECT_EQ(WEXITSTATUS(window.status), 0) << window.out;
    auto line = [](const std::string& out) {
        size_t at = out.find("result: ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    EXPECT_NE(line(headless.out), "") << headless.out;
    EXPECT_EQ(line(window.out), line(headless.out)) << window.out;
}

// The edges of what is accepted still run.
TEST_F(Binary, GoodNumbersAndScenesByIndexRun) {
    auto r = run("--headless --scene 0 --frames 0 --seed 18446744073709551615 " + flags());
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_NE(r.out.find("scene: menu (0)  frames: 0"), std::string::npos) << r.out;
}

}  // namespace
