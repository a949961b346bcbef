// The window: the game as a player plays it; --autopilot plays the ride in it frame by frame;
// --replay plays a recording in it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include <SDL.h>

#include "app/modes.hpp"
#include "app/run_support.hpp"
#include "engine/core/world.hpp"
#include "engine/engine_types.hpp"
#include "engine/platform/app.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/scene/content.hpp"
#include "engine/store/progress_store.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/level/story_level.hpp"
#include "game/score/ScoreAutopilot.hpp"
#include "game/score/gamemanager2.hpp"

namespace zulan::app {

namespace {

// The first picture's atlas pages start decoding on worker threads while the window opens.
void prefetch_first_picture(zl::ContentLibrary& content, const std::string& scene) {
    char* end = nullptr;
    long idx = std::strtol(scene.c_str(), &end, 10);
    const zl::SceneInfo* s = scene.empty()      ? content.first_scene()
                             : end && *end == 0 ? content.scene_by_index(int(idx))
                                                : content.scene_by_name(scene);
    if (!s || !s->exists) return;
    std::vector<std::string> errors;  // reported by the load itself
    if (auto data = content.read_scene(*s, errors))
        zl::SpriteLibrary::global().prefetch_pages_named_in(*data);
}

}  // namespace

int run_window(const Options& o, zl::ContentLibrary& content, zl::InputReplay* replay) {
    // The autopilot plays on a copy of the saved progress, as it does headless; a replay on the
    // progress its recording started from.
    zl::ProgressStore store(o.autopilot || replay ? std::filesystem::path{}
                                                  : zl::ProgressStore::default_file());
    if (o.autopilot) copy_saved_progress(store);
    zl::World world;
    set_screen(o, world);
    world.set_content(&content);
    world.set_store(&store);
    world.random().reseed(o.seed);
    world.time().target_frame_rate = content.settings().target_frame_rate;
    if (replay) {
        load_recorded_progress(*replay, store);
        replay->prepare(world);
    } else {
        zulan::story_level::keep_meaning(store, content);
    }
    zl::install_engine_systems(world, /*null_audio=*/false);
    zl::AppOptions app_options;
    app_options.gpu = o.gpu;
    app_options.software = o.software;
    app_options.width = replay ? int(replay->header().screen.x) : o.width;
    app_options.height = replay ? int(replay->header().screen.y) : o.height;
    std::string replay_error;
    // A test hook: ZULAN_TEST_WINDOW_SIZES="WxH,WxH,..." gives the window the next of these sizes
    // every 40 frames of a replay, as a player dragging its edge would (the game's state keeps
    // the recorded screen).
    std::vector<std::pair<int, int>> test_sizes;
    if (const char* v = std::getenv("ZULAN_TEST_WINDOW_SIZES")) {
        for (const char* p = v; *p;) {
            int w = 0, h = 0, n = 0;
            if (std::sscanf(p, "%dx%d%n", &w, &h, &n) != 2 || n <= 0) break;
            if (w > 0 && h > 0) test_sizes.emplace_back(w, h);
            p += n;
            if (*p == ',') ++p;
        }
    }
    zl::App* app_ptr = nullptr;
    uint64_t replay_frames = 0;
    if (replay)
        app_options.input_source = [&](zl::World& w, float& dt) {
            ++replay_frames;
            if (!test_sizes.empty() && app_ptr && app_ptr->window() && replay_frames % 40 == 0) {
                const auto [sw, sh] = test_sizes[(replay_frames / 40 - 1) % test_sizes.size()];
                SDL_SetWindowSize(app_ptr->window(), sw, sh);
            }
            return !replay->done() && replay->feed_frame(w, dt, replay_error);
        };
    // --autopilot: the same ride as headless, frame by frame (fixed frame time), shown in the
    // window; the result line is printed when it comes, and the end panels stay up for 4 s.
    zulan::Autopilot::Settings pilot_settings;
    zulan::Autopilot::parse_policy(o.policy, o.seed, pilot_settings);
    zulan::Autopilot pilot(pilot_settings);
    zulan::AutopilotRun run;
    zulan::AutopilotRun::Limits limits;
    if (o.frames_given) limits.max_frames = std::min(o.frames, limits.max_frames);
    // A score level: the physics bike's autopilot, to the same result line as headless.
    zulan::ScoreAutopilot::Settings score_settings;
    zulan::ScoreAutopilot::parse_policy(o.policy, score_settings);  // the careful one otherwise
    zulan::ScoreAutopilot score_pilot(o.seed, score_settings);
    zulan::ScoreAutopilot::Run score_run;
    bool score_level = false;
    const double score_max_sec = o.frames_given ? std::min(o.frames / 60.0, 600.0) : 600.0;
    double start = 0;
    bool over = false;
    int end_frames = 0;
    if (o.autopilot)
        app_options.input_source = [&](zl::World& w, float& dt) {
            dt = limits.frame_dt_sec;
            if (!over) {
                const bool going =
                    score_level ? score_pilot.before_frame(w, start, score_max_sec, score_run)
                                : run.before_frame(w, pilot, limits, start);
                if (going) {
                    ++(score_level ? score_run.frames : run.frames);
                    return true;
                }
                over = true;
                std::printf("%s\n", (score_level ? score_run.line() : run.line()).c_str());
                std::fflush(stdout);
                if (o.frames_given || (!score_level && run.no_rider)) return false;
            }
            return ++end_frames <= 240;
        };
    const std::string& scene = replay ? replay->header().scene : o.scene;
    prefetch_first_picture(content, scene);
    zl::App app(world, app_options);
    app_ptr = &app;
    if (!app.open()) {
        if (app.no_display())
            std::fputs(
                "zulan: no display to open a window on (is DISPLAY set?); "
                "--headless runs without one\n",
                stderr);
        return app.no_display() ? 2 : 1;
    }
    Recording recording;
    if (int rc = recording.start_and_load(o, world, o.autopilot ? "autopilot" : "window", o.scene,
                                          replay == nullptr, &scene)) {
        // Nothing to show: the window closes at once rather than stand empty.
        if (rc == 1) zl::shut_down_for_exit(world);
        return rc;
    }
    score_level = world.find_first<zulan::gamemanager2>() != nullptr;
    start = world.time().time;
    int rc = app.run();
    recording.finish();
    // Saved at once, then sound and network let go without a wait: quitting takes no time.
    zl::shut_down_for_exit(world);
    if (replay) return replay_result(o, world, *replay, replay_error);
    if (o.autopilot && !score_level && run.no_rider) {
        std::fprintf(stderr, "zulan: scene %s has no rider tagged \"Player\" to drive\n",
                     o.scene.c_str());
        return 1;
    }
    return rc;
}

}  // namespace zulan::app
