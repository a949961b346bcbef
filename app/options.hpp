#pragma once
// The game binary's command line: one table of options both reads it and prints --help.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/input.hpp"

namespace zulan::app {

struct Options {
    bool headless = false;
    bool check_content = false;
    std::string scene;
    bool scene_given = false;
    std::string screenshot;
    std::string audio_out;  // --audio-out FILE: the mix as a WAV file
    int frames = 600;
    bool frames_given = false;  // --frames on the command line (an autopilot stops there)
    uint64_t seed = 1;
    std::string data_dir;
    bool data_dir_given = false;
    std::string content_dir = ZULAN_CONTENT_DIR;
    std::string backend;
    bool help = false;
    bool gpu = false;
    bool software = false;
    bool autopilot = false;
    bool print_backend = false;
    bool story = false;  // --story: the whole story from "story"
    std::string expand;
    bool expand_given = false;
    // --policy: autopilot (careful), human:<ms>, wheelie, stay:<lane> (zulan::Autopilot::
    // parse_policy); a score level takes autopilot and human:<ms>.
    std::string policy = "autopilot";
    // Buttons tapped, in order, before the frames run; "" is a press of the back key.
    std::vector<std::string> clicks;
    int width = 1280, height = 720;  // --size: the window, and a headless screenshot
    zl::Insets safe_area;            // --safe-area: screen pixels the layout keeps clear
    std::string record, replay;      // --record FILE, --replay FILE
    // The options that shape a run, as given (a replay takes them from its file).
    std::vector<std::string> run_flags;
};

// The command line read and checked against the option table; nullopt, with a line on stderr
// saying what is wrong, for one that cannot be run (the binary then exits 2).
std::optional<Options> parse_options(int argc, char** argv);

// The ways to run the game (after a bad command line), and with_options every option of the
// table under them (--help).
std::string usage(bool with_options);

}  // namespace zulan::app
