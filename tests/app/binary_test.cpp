// The game binary's command-line modes, run as a player or CI would run them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "tests/support/backend_http.hpp"
#include "tests/support/server_process.hpp"

#include "tests/support/shell.hpp"

namespace fs = std::filesystem;

namespace {

using Result = zl::testkit::ShellResult;
using zl::testkit::run_shell;

Result run(const std::string& args, const std::string& env = {}) {
    return run_shell(env + std::string(ZULAN_BINARY) + " " + args + " 2>&1 </dev/null");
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
    // "later" is listed without its file: an error of the content.
    auto missing = run("--check-content " + flags());
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.out.find("later.json: scene \"later\" (build index 1) is listed in "
                               "build_list.json but has no file"),
              std::string::npos)
        << missing.out;
    write(dir / "content/scenes/later.json", R"({"format": 1, "objects": []})");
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
        {"--headless --scene menu --audio-out /nonexistent-dir/mix.wav",
         "--audio-out /nonexistent-dir/mix.wav: no folder /nonexistent-dir to write it in"},
        {"--headless --scene menu --seed ' 4'", "--seed takes a whole number"},
        {"--headless --content /nonexistent/zulan",
         "--content /nonexistent/zulan: no content folder"},
        {"--check-content --content /nonexistent/zulan", "no content folder"},
        {"--check-content --content ''", "--content takes a folder name"},
        {"--scene menu --autopilot --story", "--autopilot --story needs --headless"},
        {"--scene menu --gpu --software", "--gpu and --software: choose one"},
        {"--bogus", "unknown option --bogus"},
        {"--headless --scene menu --record", "--record needs a value"},
        {"--headless --scene menu --record ''", "--record takes a file name"},
        {"--headless --replay ''", "--replay takes a file name"},
        {"--headless --replay", "--replay needs a value"},
        {"--headless --replay /nonexistent/a.rec",
         "--replay /nonexistent/a.rec: no such recording"},
        {"--headless --replay a.rec --record b.rec", "it does not make one"},
        {"--headless --replay a.rec --autopilot", "no --autopilot"},
        {"--headless --replay a.rec --frames 5", "no --frames"},
        {"--headless --replay a.rec --click x", "no --click"},
        {"--headless --scene menu --frames 2 --record /nonexistent/dir/a.rec",
         "--record /nonexistent/dir/a.rec: cannot write it"},
        // A data folder that is a file, under a file, a device or no name at all.
        {"--headless --scene menu --frames 2 --data-dir %s/content/project.json",
         "content/project.json: not a folder"},
        {"--headless --scene menu --frames 2 --data-dir %s/content/project.json/data",
         "project.json/data: cannot make a folder there"},
        {"--headless --scene menu --frames 2 --data-dir /dev/null",
         "--data-dir /dev/null: not a folder"},
        {"--headless --scene menu --frames 2 --data-dir ''", "--data-dir takes a folder name"},
        {"--check-content --data-dir ''", "--data-dir takes a folder name"},
        {"--headless --scene menu --frames 2 --screenshot ''", "--screenshot takes a file name"},
        {"--headless --scene menu --frames 2 --screenshot %s", "a folder, not a file"},
        {"--headless --scene menu --frames 2 --screenshot /nonexistent/dir/a.png",
         "no folder /nonexistent/dir to write it in"},
        {"--headless --scene menu --frames 2 --click ''", "--click takes an object path"},
        {"--expand ''", "--expand takes a scene"},
        {"--headless --scene menu --autopilot --policy stay:", "--policy takes autopilot"},
        {"--headless --scene menu --autopilot --policy human:", "--policy takes autopilot"},
        {"--headless --scene menu --autopilot --policy human:2001", "--policy takes autopilot"},
        {"--headless --scene menu --autopilot --policy human:-5", "--policy takes autopilot"},
        {"--headless --scene menu --autopilot --policy wheelie:1", "--policy takes autopilot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string args = c.args;
        for (size_t at; (at = args.find("%s")) != std::string::npos;)
            args.replace(at, 2, dir.string());
        auto r = run(flags() + " " + args);
        EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("scene: "), std::string::npos) << "it ran: " << r.out;
    }
}

// The help is the option table: every option it reads is listed, the ones once left out too.
TEST_F(Binary, HelpListsTheOptionsAndExitsZero) {
    auto r = run("--help");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    for (const char* flag : {"--print-backend", "--policy autopilot|human:<ms>|wheelie|stay:<lane>",
                             "--size WxH", "--safe-area L,T,R,B", "--back", "--help, -h"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag << "\n" << r.out;
}

// A scene whose file does not parse is no run in any mode: a copy of the game's content with the
// first ride and the opening story broken.
TEST(BinaryBrokenScene, AStartSceneThatCannotLoadIsANonZeroExitInEveryMode) {
    const fs::path dir = fs::temp_directory_path() / ("zulan-broken-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(ZULAN_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
    for (const char* scene : {"ride_1", "story"})
        std::ofstream(dir / "content/scenes" / (std::string(scene) + ".json")) << "{\"format\": 1,";
    const std::string common =
        " --content " + (dir / "content").string() + " --data-dir " + (dir / "data").string();
    struct Case {
        const char* args;
        const char* env;
        const char* says;
    } cases[] = {
        {"--headless --scene ride_1 --frames 5", "", "the scene ride_1 could not be loaded"},
        {"--headless --scene ride_1 --autopilot", "", "the scene ride_1 could not be loaded"},
        {"--headless --autopilot --story", "", "the scene story could not be loaded"},
        {"--scene ride_1", "timeout 60 env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ",
         "the scene ride_1 could not be loaded"},
        {"--expand ride_1", "", "ride_1.json"},
        {"--check-content", "", "ride_1.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = run(c.args + common, c.env);
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) != 0) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("scene: ride_1"), std::string::npos) << "it ran: " << r.out;
        EXPECT_EQ(r.out.find("result: "), std::string::npos) << "it ran: " << r.out;
    }
    fs::remove_all(dir);
}

// Without a display a window cannot be shown: say so and stop, rather than run unseen.
TEST_F(Binary, AWindowWithoutADisplayExitsTwo) {
    auto r = run("--scene menu " + flags(),
                 "timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
    EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
    EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
}

// The autopilot in a window plays the ride the headless autopilot plays: the same frames, the
// same result line, for a story ride and for a score level's physics bike.
TEST(BinaryRide, TheWindowedAutopilotPlaysTheHeadlessRide) {
    for (const char* scene : {"ride_1", "score_3"}) {
        SCOPED_TRACE(scene);
        const fs::path data =
            fs::temp_directory_path() / ("zulan-ride-" + std::to_string(::getpid()));
        const std::string common = "--scene " + std::string(scene) +
                                   " --autopilot --frames 150 --seed 3 --content " +
                                   std::string(ZULAN_CONTENT_DIR) + " --data-dir " + data.string();
        auto headless = run("--headless " + common);
        auto window =
            run(common, "timeout 60 env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ");
        fs::remove_all(data);
        EXPECT_EQ(WEXITSTATUS(headless.status), 0) << headless.out;
        EXPECT_EQ(WEXITSTATUS(window.status), 0) << window.out;
        auto line = [](const std::string& out) {
            size_t at = out.find("result: ");
            return at == std::string::npos ? std::string()
                                           : out.substr(at, out.find('\n', at) - at);
        };
        EXPECT_NE(line(headless.out), "") << headless.out;
        EXPECT_EQ(line(window.out), line(headless.out)) << window.out;
    }
}

// The network library (and the TLS libraries it brings) is loaded only when there is a backend
// to talk to: the game without one never maps it; with one that cannot be reached, it is loaded,
// the requests fail and the game plays on. glibc's loader lists every library it maps.
TEST(BinaryNetwork, LibcurlIsLoadedOnlyWhenABackendIsTalkedTo) {
    const fs::path data = fs::temp_directory_path() / ("zulan-net-" + std::to_string(::getpid()));
    const std::string common = "--headless --scene menu --frames 120 --content " +
                               std::string(ZULAN_CONTENT_DIR) + " --data-dir " + data.string();
    auto offline = run(common, "env -u ZULAN_BACKEND_URL LD_DEBUG=files ");
    // Port 9 on loopback: nothing listens, every request is refused at once.
    auto online = run(common + " --backend http://127.0.0.1:9", "env LD_DEBUG=files ");
    fs::remove_all(data);
    EXPECT_EQ(WEXITSTATUS(offline.status), 0) << offline.out.substr(0, 2000);
    EXPECT_EQ(WEXITSTATUS(online.status), 0) << online.out.substr(0, 2000);
    EXPECT_EQ(offline.out.find("file=libcurl"), std::string::npos) << "mapped without a backend";
    EXPECT_NE(online.out.find("file=libcurl"), std::string::npos) << "never loaded with one";
}

// The edges of what is accepted still run.
TEST_F(Binary, GoodNumbersAndScenesByIndexRun) {
    auto r = run("--headless --scene 0 --frames 0 --seed 18446744073709551615 " + flags());
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_NE(r.out.find("scene: menu (0)  frames: 0"), std::string::npos) << r.out;
}

// SIGTERM ends a headless run after its frame, as closing a window does: the summary is printed,
// the progress saved and the recording finished, so a run killed by a time limit can be replayed.
TEST_F(Binary, SigtermEndsAHeadlessRunCleanlyWithItsRecordingFinished) {
    const std::string rec = (dir / "cut.rec").string();
    // The signal comes once the run is under way (its first frames recorded), however long the
    // start takes on a busy machine or in a sanitizer build: a signal before the game has set up
    // its handler would end it as any program, which is not what is tested here.
    auto r = run_shell(std::string(ZULAN_BINARY) +
                       " --headless --scene menu --frames 2000000000 --record " + rec + " " +
                       flags() + " 2>&1 </dev/null & pid=$!; for i in $(seq 1200); do [ -s " + rec +
                       " ] && break; sleep 0.05; done; sleep 1; kill -TERM $pid; wait $pid");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_NE(r.out.find("scene: menu (0)  frames: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("frames: 2000000000"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir / "data/progress.json"));
    auto p = run("--headless --replay " + rec + " " + flags());
    EXPECT_EQ(WEXITSTATUS(p.status), 0) << p.out;
    EXPECT_NE(p.out.find("  same"), std::string::npos) << p.out;
}

// Recorded runs of the real game played again: a story ride and a score level on the autopilot,
// and a walk from the menu into a ride by taps. Each replay ends in the recorded state hash, on a
// data folder of its own (the progress the run started from is in the file).
struct Recorded : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zulan-rec-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string data(const char* name) { return " --data-dir " + (dir / name).string(); }
    std::string rec(const char* name) { return (dir / (std::string(name) + ".rec")).string(); }
    static std::string end_hash(const std::string& file) {
        std::ifstream in(file);
        std::string line, last;
        while (std::getline(in, line)) last = line;
        std::smatch m;
        std::regex_search(last, m, std::regex("\"hash\":\"([0-9a-f]{16})\""));
        return m.size() > 1 ? m[1].str() : "";
    }
};

TEST_F(Recorded, AudioOutWritesTheRunsMixAsAWavFileOfItsLength) {
    const fs::path wav = dir / "mix.wav";
    fs::create_directories(dir);
    auto r = run("--headless --scene score_1 --autopilot --seed 3 --frames 120 --audio-out " +
                 wav.string() + data("audio"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(wav, std::ios::binary);
    std::string head(44, '\0');
    ASSERT_TRUE(in.read(head.data(), 44));
    EXPECT_EQ(head.substr(0, 4), "RIFF");
    EXPECT_EQ(head.substr(8, 8), "WAVEfmt ");
    // 2 s of 44100 Hz mono 16-bit samples after the header (the autopilot's 120 frames).
    const auto data_bytes = uint32_t(uint8_t(head[40])) | uint32_t(uint8_t(head[41])) << 8 |
                            uint32_t(uint8_t(head[42])) << 16 | uint32_t(uint8_t(head[43])) << 24;
    EXPECT_NEAR(double(data_bytes) / (2 * 44100), 2.0, 0.05);
    EXPECT_EQ(fs::file_size(wav), 44 + data_bytes);
}

TEST_F(Recorded, ReplaysEndInTheRecordedStateHash) {
    const std::string walk =
        " --click Canvas/panel_buttns/btn_play --click Canvas/panel_choose/card_story"
        " --click Canvas/Panel_map/map_view/continer/level_0 --frames 200";
    // The first walk sees the opening story; the second, on the same profile, rides.
    ASSERT_EQ(run("--headless --scene menu" + walk + data("walk")).status, 0);
    struct Case {
        const char* name;
        std::string args;
        const char* says;  // in the recorded run's output
    } cases[] = {
        {"ride", "--headless --scene ride_1 --autopilot --seed 3", "result: victory"},
        {"score", "--headless --scene score_1 --autopilot --seed 5", "result: "},
        {"walk", "--headless --scene menu" + walk, "scene: ride_1 (2)"},
        // Each tap waits for its button to come on screen: the garage loads behind a panel,
        // its first visit shows a tip, and its back button fades out to the menu.
        {"garage",
         "--headless --scene menu --click Canvas/panel_buttns/btn_shop"
         " --click Canvas/garage/popup_tutrial/card/btn_ok --click Canvas/garage/btn_back"
         " --click Canvas/panel_buttns/btn_shop --frames 30",
         "scene: shop (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(c.args + " --record " + rec(c.name) + data(c.name));
        ASSERT_EQ(WEXITSTATUS(r.status), 0) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        const std::string hash = end_hash(rec(c.name));
        ASSERT_FALSE(hash.empty()) << "no end line in the recording";
        auto p = run("--headless --replay " + rec(c.name) + data("elsewhere"));
        EXPECT_EQ(WEXITSTATUS(p.status), 0) << p.out;
        EXPECT_NE(p.out.find("hash: " + hash + "  recorded: " + hash + "  same"), std::string::npos)
            << p.out;
        // A score level's replay says how the ride ended before its replay line; others do not.
        const size_t result = p.out.find("result: finish  time: ");
        if (std::string(c.name) == "score")
            EXPECT_LT(result, p.out.find("replay: ")) << p.out;
        else
            EXPECT_EQ(p.out.find("result: "), std::string::npos) << p.out;
    }
}

// A game started at another scene than the menu signs the profile in as the menu does: on a
// fresh profile the hub's own login (which makes no account) finds the one made for it, and
// the cloud holds the profile's progress. The answers leave the game's state alone: a ride
// recorded against the backend replays the same without one.
TEST_F(Recorded, ASceneStartSignsInAsTheMenuDoesAndReplaysTheSameOffline) {
    fs::create_directories(dir);
    zl::test::ServerProcess server(dir / "backend.db");
    ASSERT_TRUE(server.ok()) << server.first_line();
    const std::string backend = " --backend " + server.url();
    auto hub = run("--headless --scene menu_scores --click Canvas/tab_2 --frames 120" + backend +
                   data("hub"));  // the leaderboard tab signs in on its own
    ASSERT_EQ(WEXITSTATUS(hub.status), 0) << hub.out;
    std::ifstream log(dir / "hub" / "zulan.log");
    std::stringstream hub_log;
    hub_log << log.rdbuf();
    EXPECT_NE(hub_log.str().find("Login completed."), std::string::npos) << hub_log.str();

    std::ifstream id_file(dir / "hub" / "device-id");
    std::string device;
    std::getline(id_file, device);
    zl::test::BackendHttp http(server.port());
    auto me = http.login(device);
    auto cloud = http.call("GetUserData", nlohmann::json::object(), me.ticket).data()["Data"];
    EXPECT_EQ(cloud["storyLevel"]["Value"], "0") << cloud.dump();

    auto r = run("--headless --scene ride_2 --frames 240 --record " + rec("online") + backend +
                 data("online"));
    ASSERT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    const std::string hash = end_hash(rec("online"));
    auto p = run("--headless --replay " + rec("online") + data("elsewhere"),
                 "env -u ZULAN_BACKEND_URL ");
    EXPECT_NE(p.out.find("hash: " + hash + "  recorded: " + hash + "  same"), std::string::npos)
        << p.out;
}

TEST_F(Recorded, BrokenCutShortOrForeignRecordingsAreRefused) {
    const std::string file = rec("ride");
    ASSERT_EQ(
        run("--headless --scene ride_1 --autopilot --seed 3 --record " + file + data("d")).status,
        0);
    std::string text;
    {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    auto variant = [&](const char* name, const std::string& body) {
        std::ofstream(dir / name) << body;
        return (dir / name).string();
    };
    // A byte flipped inside a line, the file cut in half, content from elsewhere.
    write(dir / "small/project.json", R"({"format": 1, "tags": ["Untagged"]})");
    write(dir / "small/build_list.json", R"({"format": 1, "scenes": ["menu"]})");
    write(dir / "small/scenes/menu.json", R"({"format": 1, "objects": []})");
    std::string flipped = text;
    flipped[text.find("\"down\"") + 1] = 'x';
    std::string other = text;
    other.replace(other.find("\"content\":\"") + 11, 16, "0000000000000000");
    struct Case {
        std::string args;
        const char* says;
    } cases[] = {
        {"--replay " + variant("flipped", flipped), "unknown event kind \"xown\""},
        {"--replay " + variant("half", text.substr(0, text.find('\n', text.size() / 2) - 3)),
         ": not JSON"},
        {"--replay " + variant("cut", text.substr(0, text.rfind("{\"end\""))), "cut short"},
        {"--replay " + variant("other", other), "recorded on other content"},
        // An autopilot ride runs at most its frame limit and the end panels, not 13 hours.
        {"--replay " + variant("long", std::regex_replace(text, std::regex("\"frames\":[0-9]+"),
                                                          "\"frames\":2147483647")),
         "the end line claims 2147483647 frames, more than the run can take (72240)"},
        {"--replay " + file + " --scene ride_2", "recorded in scene \"ride_1\", not \"ride_2\""},
        {"--replay " + file + " --content " + (dir / "small").string(),
         "recorded in a scene this content lacks (--scene ride_1: no scene named \"ride_1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = run("--headless " + c.args + data("d"));
        EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("replay: "), std::string::npos) << r.out;
    }
}

}  // namespace
