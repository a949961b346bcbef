// --replay FILE: a recording checked against this content and how long its run can go, played
// headless in a fresh world on the progress it started from; the window plays it in
// window_mode.cpp.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/modes.hpp"
#include "app/run_support.hpp"
#include "engine/core/world.hpp"
#include "engine/net/net_system.hpp"
#include "engine/net/playfab.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/scene/content.hpp"
#include "engine/store/progress_store.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/autopilot/StoryRun.hpp"
#include "game/score/gamemanager2.hpp"

namespace zulan::app {

namespace {

// The most frames the recorded run can have played. A headless run plays the frames it was asked
// for (in its header); the autopilot stops a ride (or a score level) at its frame limit and then
// shows the end panels for 4 s; the story and a player in the window (or a headless recording
// without its frames) play at most every scene of the build list for as long as the story run
// gives one scene, each as often as it retries a ride, with room for a slowed clock. Frames run
// at 1/60 s, or at the recorded frame rate if that is higher (a window).
uint64_t longest_run_frames(const zl::ReplayHeader& h, const zl::ContentLibrary& content) {
    if (h.mode == "headless" && h.max_frames >= 0) return uint64_t(h.max_frames);
    const uint64_t rate = uint64_t(std::max(60, h.frame_rate));
    if (h.mode == "autopilot") {
        const zulan::AutopilotRun::Limits ride;
        return uint64_t(ride.max_frames) + 4 * rate;
    }
    const zulan::StoryRun::Limits story;
    const uint64_t scenes = std::max<size_t>(content.build_list().size(), 1);
    return scenes * uint64_t(story.max_ride_attempts) * uint64_t(story.max_scene_sec) * rate * 2;
}

}  // namespace

std::optional<zl::InputReplay> open_replay(const Options& o, const zl::ContentLibrary& content) {
    std::string error;
    auto replay = zl::InputReplay::read(o.replay, error);
    if (!replay) {
        std::fprintf(stderr, "zulan: --replay %s\n", error.c_str());
        return std::nullopt;
    }
    const zl::ReplayHeader& h = replay->header();
    const char* file = o.replay.c_str();
    if (o.scene_given && o.scene != h.scene) {
        std::fprintf(stderr, "zulan: --replay %s: recorded in scene \"%s\", not \"%s\"\n", file,
                     h.scene.c_str(), o.scene.c_str());
        return std::nullopt;
    }
    if (std::string e = scene_arg_error(content, h.scene, !h.scene.empty()); !e.empty()) {
        std::fprintf(stderr, "zulan: --replay %s: recorded in a scene this content lacks (%s)\n",
                     file, e.substr(e.rfind("zulan: ", 0) == 0 ? 7 : 0).c_str());
        return std::nullopt;
    }
    if (std::string digest = zl::content_digest(o.content_dir); h.content != digest) {
        std::fprintf(stderr,
                     "zulan: --replay %s: recorded on other content (%s; this content is %s)\n",
                     file, h.content.c_str(), digest.c_str());
        return std::nullopt;
    }
    // A count no run of this mode and content reaches would play for hours: refused.
    if (!replay->frames_within(longest_run_frames(h, content), error)) {
        std::fprintf(stderr, "zulan: --replay %s (a %s run)\n", error.c_str(),
                     h.mode.empty() ? "recorded" : h.mode.c_str());
        return std::nullopt;
    }
    if (h.build != zl::build_identity())
        std::fprintf(stderr, "zulan: --replay %s: recorded by %s, played by %s\n", file,
                     h.build.c_str(), zl::build_identity().c_str());
    return replay;
}

int replay_result(const Options& o, zl::World& world, const zl::InputReplay& replay,
                  const std::string& error) {
    if (!error.empty()) {
        std::fprintf(stderr, "zulan: --replay %s: %s\n", o.replay.c_str(), error.c_str());
        return 1;
    }
    // A score level says how the recorded ride ended, as the autopilot's result line does.
    if (std::string line = zulan::gamemanager2::result_line(world); !line.empty())
        std::printf("%s\n", line.c_str());
    const uint64_t hash = world.state_hash();
    const bool same = replay.done() && hash == replay.end_hash();
    std::printf("replay: frames: %llu  hash: %016llx  recorded: %016llx  %s\n",
                (unsigned long long)replay.played(), (unsigned long long)hash,
                (unsigned long long)replay.end_hash(), same ? "same" : "differs");
    return same ? 0 : 1;
}

int run_replay(const Options& o, zl::ContentLibrary& content, zl::InputReplay& replay) {
    zl::ProgressStore store({});
    load_recorded_progress(replay, store);
    zl::World world;
    world.set_content(&content);
    world.set_store(&store);
    replay.prepare(world);
    install_headless_systems(world);
    write_audio_to(o, world);
    std::unique_ptr<zl::OffscreenTarget> target;
    if (!o.screenshot.empty()) {
        zl::prefer_dummy_video_driver();
        const zl::Vec2 size = world.input().screen_size;
        target = std::make_unique<zl::OffscreenTarget>(int(size.x), int(size.y));
    }
    if (!load_scene_arg(world, replay.header().scene, false)) return 1;
    std::string error;
    while (!replay.done() && !world.quit_requested()) {
        float dt = 0;
        if (!replay.feed_frame(world, dt, error)) break;
        world.frame(dt);
        world.input().begin_frame();
        zl::net::playfab(world).wait_for_answers(std::chrono::seconds(15));
    }
    int rc = replay_result(o, world, replay, error);
    if (target && !shoot(world, *target, o.screenshot)) rc = 1;
    return rc;
}

}  // namespace zulan::app
