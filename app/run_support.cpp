/*
 * Sets up a world for a run, loads the scene it plays, and handles its pictures, sound file,
 * starting progress and recording. A headless world gets its screen, content, store and seed
 * first, then its systems, then the audio file, which needs the audio system in place. Progress
 * goes into a run's store through one shared copy routine, whether it comes from the saved file or
 * a recording's header. A recording takes its header from the prepared world, so it starts before
 * the scene loads and is finished after the last frame.
 */
#include "app/run_support.hpp"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "engine/audio/audio_system.hpp"
#include "engine/core/world.hpp"
#include "engine/engine_types.hpp"
#include "engine/platform/app.hpp"
#include "engine/platform/input_recording.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "game/online/login_Player.hpp"

namespace zulan::app {

std::string scene_arg_error(const zl::ContentLibrary& content, const std::string& a, bool given) {
    if (!given) return {};
    int idx = 0;
    auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), idx);
    // The whole text must be a number: "12" is looked up by index, while "12x" stops at the x and
    // is looked up by name.
    bool numeric = !a.empty() && ec == std::errc() && end == a.data() + a.size();
    const zl::SceneInfo* s = numeric ? content.scene_by_index(idx) : content.scene_by_name(a);
    if (s && s->exists) return {};
    std::string made;
    for (const auto& x : content.build_list())
        if (x.exists) made += fmt::format("{}{} ({})", made.empty() ? "" : ", ", x.name, x.index);
    // A non-null s here is a listed scene that does not exist yet, since the return above took
    // those that do.
    std::string what = s ? fmt::format("scene \"{}\" ({}) is not made yet", s->name, s->index)
                       : numeric ? fmt::format("no scene with build index {}", a)
                                 : fmt::format("no scene named \"{}\"", a);
    return fmt::format("zulan: --scene {}: {}; the scenes are: {}", a, what,
                       made.empty() ? "none" : made);
}

bool load_scene_arg(zl::World& world, const std::string& scene, bool sign_in) {
    bool ok = false;
    const zl::SceneInfo* first = world.content().first_scene();
    const std::string first_name = first ? first->name : "menu";
    if (scene.empty()) {
        ok = world.scenes().load_now(first_name);
    } else {
        char* end = nullptr;
        long idx = std::strtol(scene.c_str(), &end, 10);
        // The same split as in scene_arg_error: "7" leaves end on the terminating zero and loads
        // by index, "score_3" leaves it on the s and loads by name.
        ok = end && *end == 0 ? world.scenes().load_now(int(idx)) : world.scenes().load_now(scene);
    }
    if (!ok)
        std::fprintf(stderr, "zulan: the scene %s could not be loaded (see the log)\n",
                     scene.empty() ? first_name.c_str() : scene.c_str());
    if (ok && sign_in && !world.find_first<zulan::login_Player>(true))
        zulan::login_Player::sign_in(world);
    return ok;
}

void set_screen(const Options& o, zl::World& world) {
    world.input().screen_size = {float(o.width), float(o.height)};
    world.input().safe_area = o.safe_area;
}

std::unique_ptr<zl::OffscreenTarget> screenshot_target(const Options& o, zl::World& world) {
    if (o.screenshot.empty()) return nullptr;
    // Chosen before the target is created, so that the preference is in place by then.
    zl::prefer_dummy_video_driver();
    // Screenshots are --size (1280x720 unless given), whatever the machine: the same run gives
    // the same file.
    set_screen(o, world);
    return std::make_unique<zl::OffscreenTarget>(o.width, o.height);
}

bool shoot(zl::World& world, zl::OffscreenTarget& target, const std::string& path) {
    if (!target.ok()) return false;
    zl::Renderer renderer(target.renderer());
    renderer.draw(world);
    return zl::save_png(target.renderer(), path);
}

namespace {

// Of a type the C++ standard lets a signal handler write. Nothing sets it back to 0, so after one
// signal each world with StopOnSignal is asked to quit.
volatile std::sig_atomic_t g_stop_signal = 0;

class StopOnSignal : public zl::System {
  public:
    // Runs in the world's own step, so the handler need not touch the world; run_replay's loop
    // sees the quit request before its next frame.
    void early_step(zl::World& w) override {
        if (g_stop_signal) w.quit();
    }
};

}  // namespace

void prepare_headless_world(const Options& o, zl::World& world, zl::ContentLibrary& content,
                            zl::ProgressStore& store) {
    set_screen(o, world);
    world.set_content(&content);
    world.set_store(&store);
    world.random().reseed(o.seed);
    install_headless_systems(world);
    write_audio_to(o, world);
}

bool write_audio_to(const Options& o, zl::World& world) {
    if (o.audio_out.empty()) return true;
    auto* audio = world.system<zl::AudioSystem>();
    auto backend = zl::make_file_audio_backend(zl::AudioSystem::default_sound_dir(), o.audio_out);
    if (!audio || !backend) {
        std::fprintf(stderr, "zulan: --audio-out %s: cannot write it (see the log)\n",
                     o.audio_out.c_str());
        return false;
    }
    // Ownership of the backend passes to the audio system here.
    audio->set_backend(std::move(backend), true);
    return true;
}

void install_headless_systems(zl::World& world) {
    zl::install_engine_systems(world);
    world.add_system(std::make_unique<StopOnSignal>());
    zl::SpriteLibrary::global().release_pages_on_scene_change(world);
    // Signal handlers belong to the process, not to a world, so the static initializer sets them
    // once however many worlds are prepared.
    static bool handlers = [] {
        std::signal(SIGTERM, [](int) { g_stop_signal = 1; });
        std::signal(SIGINT, [](int) { g_stop_signal = 1; });
        return true;
    }();
    (void)handlers;
}

void step(zl::World& world, int frames) {
    for (int i = 0; i < frames; ++i) {
        world.frame(1.0f / 60.0f);
        world.input().begin_frame();
    }
}

namespace {

template <class Map>
void copy_progress(const Map& from, zl::ProgressStore& to) {
    for (auto& [key, value] : from) {
        // A value keeps its type: int32_t goes through set_int, and anything else must be a float,
        // or std::get throws.
        if (auto* i = std::get_if<int32_t>(&value))
            to.set_int(key, *i);
        else
            to.set_float(key, std::get<float>(value));
    }
}

}  // namespace

void copy_saved_progress(zl::ProgressStore& memory_store) {
    zl::ProgressStore saved(zl::ProgressStore::default_file());
    copy_progress(saved.entries(), memory_store);
}

void load_recorded_progress(const zl::InputReplay& replay, zl::ProgressStore& store) {
    copy_progress(replay.header().progress, store);
}

Recording::Recording() = default;
// Defined here because the header only forward-declares InputRecorder, and unique_ptr needs the
// complete type to delete it.
Recording::~Recording() = default;

bool Recording::start(const Options& o, zl::World& world, const char* mode,
                      const std::string& scene) {
    if (o.record.empty()) return true;
    zl::ReplayHeader h;
    h.build = zl::build_identity();
    h.content = zl::content_digest(o.content_dir);
    h.mode = mode;
    h.scene = scene;
    h.seed = o.seed;
    h.screen = world.input().screen_size;
    h.safe_area = world.input().safe_area;
    h.frame_rate = world.time().target_frame_rate;
    // A headless run plays what it was asked: half a second and a tap for each --click or --back
    // (and the wait for an element still to come on screen), then its frames.
    if (h.mode == "headless")
        h.max_frames =
            int64_t(o.frames) + (32 + kTapWaitFrames + kTapSettleFrames) * int64_t(o.clicks.size());
    // Copied before the first frame, so it is the progress the run starts from;
    // load_recorded_progress puts it back for a replay.
    if (world.has_store())
        for (auto& [key, value] : world.store().entries()) h.progress[key] = value;
    rec_ = std::make_unique<zl::InputRecorder>(world);
    std::string error;
    if (!rec_->start(o.record, h, error)) {
        std::fprintf(stderr, "zulan: --record %s\n", error.c_str());
        // Dropped so that a later finish() has nothing to write or report.
        rec_.reset();
        return false;
    }
    path_ = o.record;
    return true;
}

int Recording::start_and_load(const Options& o, zl::World& world, const char* mode,
                              const std::string& scene, bool sign_in, const std::string* load) {
    if (!start(o, world, mode, scene)) return 2;
    // The header names `scene` even when `load` is what gets loaded.
    if (!load_scene_arg(world, load ? *load : scene, sign_in)) {
        finish();
        return 1;
    }
    return 0;
}

void Recording::finish() {
    if (rec_ && !rec_->finish())
        std::fprintf(stderr, "zulan: --record %s: writing it failed\n", path_.c_str());
    // After this a second finish() does nothing, as when no recording was asked for.
    rec_.reset();
}

}  // namespace zulan::app
