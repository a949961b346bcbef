#pragma once
// The binary's run modes, one file each; each returns the process's exit code (0 done, 1 the
// run failed, 2 it could not be run as asked, 3 a story that stopped short).
#include <optional>

#include "app/options.hpp"
#include "engine/platform/input_recording.hpp"

namespace zl {
class ContentLibrary;
}

namespace zulan::app {

// --headless --scene S [--click PATH | --back]... [--frames N]: the scene's frames, one summary
// line (headless_mode.cpp).
int run_headless(const Options& o, zl::ContentLibrary& content);
// --headless --scene S --autopilot: a ride or score level to its result (autopilot_mode.cpp).
int run_autopilot(const Options& o, zl::ContentLibrary& content);
// --headless --autopilot --story: the whole story on a fresh profile (story_mode.cpp).
int run_story(const Options& o, zl::ContentLibrary& content);

// --replay FILE, read and checked against this content; nullopt, with a line on stderr, when it
// cannot be played here (replay_mode.cpp).
std::optional<zl::InputReplay> open_replay(const Options& o, const zl::ContentLibrary& content);
// --headless --replay FILE.
int run_replay(const Options& o, zl::ContentLibrary& content, zl::InputReplay& replay);
// The line a replay ends with; 0 if it reached the recorded state, 1 if not (or the replay
// stopped with an error).
int replay_result(const Options& o, zl::World& world, const zl::InputReplay& replay,
                  const std::string& error);

// The window: play, --autopilot in it, or a --replay in it (window_mode.cpp).
int run_window(const Options& o, zl::ContentLibrary& content, zl::InputReplay* replay);

// --expand S: the scene's data after expansion, as JSON on stdout (expand_mode.cpp).
int print_expanded(const Options& o);

}  // namespace zulan::app
