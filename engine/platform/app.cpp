#include "engine/platform/app.hpp"

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <thread>

#include "engine/audio/audio_system.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/net/net_system.hpp"
#include "engine/platform/renderer_choice.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"

namespace zl {

bool shut_down_for_exit(World& world) {
    bool saved = true;
    if (world.has_store() && world.store().dirty()) saved = world.store().save();
    if (!saved) log::warn("saving progress (quit) failed");
    if (auto* audio = world.system<AudioSystem>()) audio->release_for_exit();
    if (auto* net = world.system<net::NetSystem>()) net->client().abandon_for_exit();
    return saved;
}

App::App(World& world, AppOptions options) : world_(world), options_(std::move(options)) {}

App::~App() {
    renderer_.reset();
    if (sdl_renderer_) SDL_DestroyRenderer(sdl_renderer_);
    if (window_) SDL_DestroyWindow(window_);
    input_.close_pads();
    if (pads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool App::open() {
    // The mouse is our first touch and fingers are touches: no synthetic copies either way.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The game handles the back key itself (close a panel, pause a ride, ask before quitting):
    // on a phone SDL would otherwise let it finish the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error("video: {}", SDL_GetError());
        return false;
    }
    video_ = true;
    // Controllers are optional: without the subsystem the game plays on keys and touches.
    // Each connected controller, present at start or plugged in later, arrives as an event.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        pads_ = true;
    else
        log::warn("game controllers: {}", SDL_GetError());
    // With no display SDL falls back to drivers that show nothing: a window nobody sees would run
    // until killed. Only a driver asked for by name may be one of those.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    std::string_view d = driver ? driver : "";
    if ((d == "offscreen" || d == "dummy" || d == "evdev") && !(asked && d == asked)) {
        no_display_ = true;
        log::error("video: no display (SDL would use the \"{}\" driver)", d);
        return false;
    }
    // The driver is read only when it matters: a machine without a GPU device draws in software
    // without loading any GL driver.
    RendererChoice choice;
    if (options_.software || options_.gpu) {
        choice = choose_renderer(true, {}, options_.software, options_.gpu);
    } else {
#ifdef __ANDROID__
        choice = {true, "a phone's GPU"};
#else
        const bool device = has_gpu_device();
        choice =
            choose_renderer(device, device ? probe_gl_renderer() : std::string(), false, false);
#endif
    }
    log::info("renderer: {} ({})", choice.accelerated ? "accelerated" : "software", choice.why);
    // Software drawing goes straight to the window's pixels: without this SDL would back the
    // window with an OpenGL context, which loads the GL driver (tens of MiB) for nothing.
    if (!choice.accelerated) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    const std::string& title =
        options_.title.empty() ? world_.content().settings().name : options_.title;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    if (!window_) {
        log::error("window: {}", SDL_GetError());
        return false;
    }
    if (choice.accelerated) {
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        sdl_renderer_ = SDL_CreateRenderer(window_, -1, rflags);
        if (!sdl_renderer_)
            log::warn("no accelerated renderer ({}); drawing in software", SDL_GetError());
    }
    if (!sdl_renderer_) sdl_renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_renderer_) {
        log::error("renderer: {}", SDL_GetError());
        return false;
    }
    renderer_ = std::make_unique<Renderer>(sdl_renderer_);
    // Level starts decode their art behind the loading panel; a scene change lets go of the
    // art the old scene drew with.
    SpriteLibrary::global().follow_scenes(world_);
    if (options_.fullscreen) set_fullscreen(true);
    update_sizes();
    last_counter_ = SDL_GetPerformanceCounter();
    return true;
}

void App::set_fullscreen(bool on) {
    if (!window_) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::warn("full screen: {}", SDL_GetError());
        return;
    }
    fullscreen_ = on;
    update_sizes();
}

void App::update_sizes() {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (sdl_renderer_) SDL_GetRendererOutputSize(sdl_renderer_, &dw, &dh);
    if (dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    input_.set_sizes({float(ww), float(wh)}, {float(dw), float(dh)});
    if (dw > 0 && dh > 0 && !options_.input_source)
        world_.input().set_screen_size({float(dw), float(dh)});
}

void App::save_progress(const char* why) {
    // Nothing changed since the last save: the file already holds it (a write would only cost a
    // disk flush, which on a busy disk is what a quit waits for).
    if (!world_.has_store() || !world_.store().dirty()) return;
    if (!world_.store().save()) log::warn("saving progress ({}) failed", why);
}

void App::poll_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_APP_WILLENTERBACKGROUND:
                save_progress("to the background");
                break;
            case SDL_WINDOWEVENT:
                // Anything that may have spoiled or resized the window's picture: draw again.
                if (e.window.event != SDL_WINDOWEVENT_MOVED) redraw_ = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) save_progress("focus lost");
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED)
                    update_sizes();
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                    set_fullscreen(!fullscreen_);
                    continue;
                }
                break;
            default:
                break;
        }
        if (options_.input_source) {
            if (e.type == SDL_QUIT) quit_ = true;
            continue;
        }
        if (input_.handle(e, world_.input())) quit_ = true;
    }
}

void App::limit_frame_rate(uint64_t /*frame_start*/) {
    int fps = world_.time().target_frame_rate;
    if (fps <= 0) return;
    using Clock = std::chrono::steady_clock;
    const auto budget = std::chrono::nanoseconds(1'000'000'000LL / fps);
    const auto now = Clock::now();
    // Frames start on a fixed beat: each sleeps to an absolute deadline, so the gaps between
    // frames average the budget exactly instead of drifting by a rounded millisecond or two.
    // A frame that ran late starts the beat again from now rather than rushing to catch up.
    if (next_frame_.time_since_epoch().count() == 0 || now > next_frame_ + budget)
        next_frame_ = now;
    next_frame_ += budget;
    std::this_thread::sleep_until(next_frame_);
}

bool App::frame() {
    if (!renderer_) return false;
    uint64_t now = SDL_GetPerformanceCounter();
    float dt = float(double(now - last_counter_) / double(SDL_GetPerformanceFrequency()));
    last_counter_ = now;
    world_.input().begin_frame();
    poll_events();
    if (quit_) {
        save_progress("quit");
        return false;
    }
    if (options_.input_source && !options_.input_source(world_, dt)) return false;
    world_.frame(dt);
    // An unchanged picture is not drawn again: an idle screen costs only the world's frame.
    uint64_t sig = renderer_->frame_signature(world_);
    if (redraw_ || sig != last_signature_ || !presented_once_) {
        renderer_->draw(world_);
        SDL_RenderPresent(sdl_renderer_);
        last_signature_ = sig;
        redraw_ = false;
        ++presented_frames_;
    }
    if (!presented_once_) {
        presented_once_ = true;
        // bench/app_metrics times start-up from outside the process by this line.
        if (SDL_getenv("ZULAN_TRACE_STARTUP")) {
            std::fprintf(stderr, "first frame presented\n");
            std::fflush(stderr);
        }
    }
    // A scene's first frame (its switch, the art it spawned, the first draw; for the first
    // scene only the frame): a level start must not hitch. bench/app_metrics reads these lines.
    if (world_.scenes().switch_count() != seen_switches_ && SDL_getenv("ZULAN_TRACE_STARTUP")) {
        double ms = double(SDL_GetPerformanceCounter() - now) * 1000.0 /
                    double(SDL_GetPerformanceFrequency());
        std::fprintf(stderr, "scene %s: first frame %.1f ms\n",
                     world_.scenes().active_name().c_str(), ms);
        std::fflush(stderr);
    }
    seen_switches_ = world_.scenes().switch_count();
    if (world_.quit_requested()) {
        save_progress("quit");
        return false;
    }
    limit_frame_rate(now);
    return true;
}

int App::run() {
    if (!renderer_ && !open()) return 1;
    while (frame()) {
    }
    return 0;
}

}  // namespace zl
