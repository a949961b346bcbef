// A recording made headless plays again in a real window (under Xvfb) to the same state hash:
// through the menu's taps, the level map, the loading panel's asynchronous load (its pages
// decoded on worker threads, each held back at random as a loaded machine would), the scene
// changes and the window's size changing under it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/shell.hpp"

namespace fs = std::filesystem;

namespace {

using Result = zl::testkit::ShellResult;
using zl::testkit::run_shell;

Result run(const std::string& args, const std::string& env = {}) {
    return run_shell(env + std::string(ZULAN_BINARY) + " " + args + " 2>&1 </dev/null");
}

bool on_path(const char* program) {
    return run_shell(std::string("command -v ") + program + " >/dev/null 2>&1").status == 0;
}

// An X server of its own on a display nobody else uses (Xvfb picks a free one and writes its
// number to a pipe), stopped when the test ends.
class Xvfb {
  public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // A loaded machine may take a few seconds to start it.
        while (pid_ > 0 && poll(&p, 1, 30000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

std::string end_hash(const fs::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    std::smatch m;
    std::regex_search(last, m, std::regex("\"hash\":\"([0-9a-f]{16})\""));
    return m.size() > 1 ? m[1].str() : "";
}

TEST(WindowReplay, HeadlessRecordingsFromTheMenuThroughTheMapReplayTheSameInAWindow) {
    if (!on_path("Xvfb")) {
        if (std::getenv("CI")) FAIL() << "Xvfb is missing (scripts/setup installs it)";
        GTEST_SKIP() << "no Xvfb here (scripts/setup installs it)";
    }
    const fs::path dir = fs::temp_directory_path() / ("zulan-winrep-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string content = " --content " + std::string(ZULAN_CONTENT_DIR);
    auto data = [&](const char* name) { return " --data-dir " + (dir / name).string(); };
    // Play, the story card, the map's first entry: the first time the opening story (a scene
    // of panels that loads the first ride behind its loading panel), then, on the same profile,
    // the map's loading panel straight into the ride, ridden for a while on the same taps.
    const std::string walk =
        " --click Canvas/panel_buttns/btn_play --click Canvas/panel_choose/card_story"
        " --click Canvas/Panel_map/map_view/continer/level_0";
    struct Case {
        const char* name;
        std::string record;  // the headless run, recorded
        const char* reaches;
    } cases[] = {
        {"opening story", "--headless --scene menu" + walk + " --frames 420", "scene: "},
        {"map to ride", "--headless --scene menu" + walk + " --frames 420", "scene: ride_1 (2)"},
    };
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path rec = dir / (std::to_string(&c - cases) + ".rec");
        // Both runs on one profile: the second starts where the first left the story.
        auto r = run(c.record + " --seed 2 --record " + rec.string() + content + data("profile"));
        ASSERT_EQ(WEXITSTATUS(r.status), 0) << r.out;
        ASSERT_NE(r.out.find(c.reaches), std::string::npos) << r.out;
        const std::string hash = end_hash(rec);
        ASSERT_FALSE(hash.empty()) << "no end line in the recording";
        const std::string same = "hash: " + hash + "  recorded: " + hash + "  same";
        // In the window as it is, then with every page decode held back up to 0.12 s and the
        // window resized every 40 frames.
        struct Window {
            const char* how;
            std::string env;
        } windows[] = {
            {"plain", ""},
            {"slow decodes, resized",
             "ZULAN_TEST_DECODE_DELAY_MS=120 ZULAN_TEST_WINDOW_SIZES=960x540,1600x900,1024x768 "},
        };
        for (const Window& w : windows) {
            SCOPED_TRACE(w.how);
            auto p = run(
                "--replay " + rec.string() + content + data("elsewhere"),
                "timeout 300 env DISPLAY=" + x.display() +
                    " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LSAN_OPTIONS=suppressions=" +
                    (fs::path(ZULAN_CONTENT_DIR).parent_path() / "tests/support/lsan_window.supp")
                        .string() +
                    " " + w.env);
            EXPECT_EQ(WEXITSTATUS(p.status), 0) << p.out;
            EXPECT_NE(p.out.find(same), std::string::npos) << p.out;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
