#pragma once
// The desktop window and main loop: SDL video and events (sound is the audio system's), a
// resizable landscape window, F11 for full screen, vsync plus a sleeping frame limiter at the
// clock's target frame rate. Each frame: input edges cleared, events polled into the world's
// Input, world.frame(dt), draw, present. Progress is saved when the app goes to the background,
// loses focus or quits.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "engine/platform/sdl_input.hpp"

namespace zl {

class World;
class Renderer;

struct AppOptions {
    // The window title; empty: the project's name (content/project.json "name").
    std::string title;
    int width = 1280;  // window points, landscape
    int height = 720;
    bool vsync = true;
    bool fullscreen = false;
    // Unless told, the window draws through the GPU (SDL's accelerated renderer) when the
    // machine's OpenGL driver is a hardware one, else in software (renderer_choice.hpp).
    bool gpu = false;       // --gpu: accelerated whatever the driver
    bool software = false;  // --software: SDL's software renderer whatever the driver
    // Stands in for the player (a replay): called each frame once the input's edges are cleared,
    // it fills the world's input and the frame time; false ends the run. The window's own events
    // (closing it, a new picture size) still count; the player's keys, mouse and fingers do not,
    // and the layout keeps the screen size the source gives.
    std::function<bool(World&, float& dt)> input_source;
};

// Quitting (the window closed, SIGTERM, the game's own quit): the saved progress is written
// first, then every sound stops and the audio device and the network are let go without waiting
// for either (a playing sound, a request on its way). What is left is freed without a wait. False
// if the progress could not be written.
bool shut_down_for_exit(World& world);

class App {
  public:
    explicit App(World& world, AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Video, window and renderer; false (logged) when any of them fails.
    bool open();
    // open() failed because there is no display to show a window on.
    bool no_display() const { return no_display_; }
    // Frames until the window closes or the game quits; returns the exit code.
    int run();
    // One frame; false once the app should stop.
    bool frame();

    Renderer* renderer() { return renderer_.get(); }
    SDL_Window* window() { return window_; }
    bool fullscreen() const { return fullscreen_; }
    // Frames actually drawn and presented (unchanged frames are skipped).
    uint64_t presented_frames() const { return presented_frames_; }
    void set_fullscreen(bool on);

  private:
    void poll_events();
    void update_sizes();
    void save_progress(const char* why);
    void limit_frame_rate(uint64_t frame_start);

    World& world_;
    AppOptions options_;
    bool presented_once_ = false;
    bool redraw_ = true;
    uint64_t last_signature_ = 0;
    uint64_t seen_switches_ = 0;  // scene switches before this frame
    uint64_t presented_frames_ = 0;
    SdlInput input_;
    bool pads_ = false;  // the game controller subsystem is up
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_renderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    bool video_ = false;
    bool no_display_ = false;
    bool fullscreen_ = false;
    bool quit_ = false;
    uint64_t last_counter_ = 0;
    std::chrono::steady_clock::time_point next_frame_{};  // the frame limiter's next deadline
};

}  // namespace zl
