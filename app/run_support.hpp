#pragma once
// What the run modes share: the scene named on the command line, the screen, screenshots, the
// headless systems, recordings and the progress a run starts from.
#include <memory>
#include <string>

#include "app/options.hpp"

namespace zl {
class ContentLibrary;
class InputRecorder;
class InputReplay;
class OffscreenTarget;
class ProgressStore;
class World;
}  // namespace zl

namespace zulan::app {

// A headless --click waits up to this many frames for its element to come on screen (a scene
// still loading, a panel on its way in), then lets it settle for kTapSettleFrames.
constexpr int kTapWaitFrames = 300;
constexpr int kTapSettleFrames = 30;

// The scene named on the command line, by build index or name; an error text (with the scenes
// there are) when there is no such scene or it is not made yet; "" when none is named.
std::string scene_arg_error(const zl::ContentLibrary& content, const std::string& scene,
                            bool given);

// Loads the scene by build index or name ("" the menu); false, with a line on stderr, if it
// cannot be loaded (its file is missing or does not parse). With sign_in, a scene without the
// profile's login_Player (any but the menu and the garage) signs the profile in as the menu
// does (login_Player::sign_in); runs on progress that is not the player's (a replay, the
// story run's fresh profile) pass false.
bool load_scene_arg(zl::World& world, const std::string& scene, bool sign_in);

// The screen a run lays out for: --size (1280x720 unless given) and the --safe-area insets.
void set_screen(const Options& o, zl::World& world);

// An offscreen picture of --size for --screenshot (nullptr without one).
std::unique_ptr<zl::OffscreenTarget> screenshot_target(const Options& o, zl::World& world);
// Draws the world once into the target and writes it to a PNG; false (logged) on failure.
bool shoot(zl::World& world, zl::OffscreenTarget& target, const std::string& path);

// The engine's systems without window or sound, a stop on SIGTERM/SIGINT after the frame it
// comes in (as closing a window does), and the atlas pages let go on every scene change, as the
// window lets them go.
void install_headless_systems(zl::World& world);
// A headless run's world: the options' screen, `content`, saved progress in `store`, the
// options' seed and the headless systems.
void prepare_headless_world(const Options& o, zl::World& world, zl::ContentLibrary& content,
                            zl::ProgressStore& store);

// --audio-out: the world's sounds mixed into that file from here on (its clock's zero is the
// file's start); false, with a line on stderr, if it cannot be written.
bool write_audio_to(const Options& o, zl::World& world);

// A frame at 1/60 s, and the input readied for the next.
void step(zl::World& world, int frames = 1);

// The saved progress copied into a store kept in memory (the autopilot's).
void copy_saved_progress(zl::ProgressStore& memory_store);
// A fresh store in memory holding the progress a recording started from: a replay never reads or
// writes the player's own.
void load_recorded_progress(const zl::InputReplay& replay, zl::ProgressStore& store);

// --record: the run's input from its first frame to its last, and the end state's hash.
class Recording {
  public:
    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    // Starts on a world that is set up (seed, screen, store) and has run no frame yet; false,
    // with a line on stderr, if the file cannot be written.
    bool start(const Options& o, zl::World& world, const char* mode, const std::string& scene);
    // Starts the recording, then loads the scene the run plays (`scene`, or `load` where the
    // run loads another than it records): 0 when the run goes on; 2 when the recording cannot
    // be written; 1, the recording finished, when the scene cannot load (an empty world would
    // pass for a run).
    // `sign_in` as load_scene_arg's.
    int start_and_load(const Options& o, zl::World& world, const char* mode,
                       const std::string& scene, bool sign_in, const std::string* load = nullptr);
    // The end line; a line on stderr if the file could not be written in full.
    void finish();

  private:
    std::unique_ptr<zl::InputRecorder> rec_;
    std::string path_;
};

}  // namespace zulan::app
