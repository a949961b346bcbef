// zulan: the game binary.
//   zulan                          play (window)
//   zulan --headless --scene <index|name> --frames N [--seed S] [--screenshot out.png]
//                                  run a scene without window or sound, print one summary line;
//                                  with --screenshot, draw the last frame at 1280x720 to a PNG
//   --scene <index|name>           the scene to start with (default "menu"; "demo" shows the
//                                  widgets and UI motions)
//   zulan --headless --scene N --autopilot [--seed S] [--frames N] [--screenshot out.png]
//                                  the autopilot plays the ride level to its end (or ten minutes of
//                                  game time) through touches and buttons, and prints one line:
//                                  result: victory|crash|caught|out_of_fuel|failed|timeout
//                                  time: <game seconds>  coins: <coins earned>; it starts from
//                                  the saved progress and never writes it back; with --screenshot,
//                                  the end panel 4 s after the result; on a score level:
//                                  result: finish|crash|out_of_fuel|timeout  time: ..  xp: ..;
//                                  with --frames N either autopilot stops after N frames
//                                  (timeout) and shoots the ride there
//   zulan --scene N --autopilot [--seed S] [--frames N]
//                                  the same ride in the window, frame by frame (a fixed 1/60 s of
//                                  game time a frame), the same result line; the window closes
//                                  4 s after the result (a score level: the score autopilot)
//   zulan --headless --autopilot --story [--seed S]
//                                  plays the whole story on a fresh profile from the opening story
//                                  to the end scene and back to the menu, as a player would; one
//                                  line per scene played (scene: <index> result: <r> time: <s>),
//                                  then story: complete|stopped at <index>; exit 0 only if complete
//   --policy autopilot|stay:<lane> with --autopilot: stay moves to the lane (0 the nearest) at the
//                                  start and then touches nothing (no lane change, brake, wheelie
//                                  or continue); it prints the same result line
//   zulan --check-content          load every scene and template of the build list; non-zero exit
//                                  on any error
//   zulan --expand <index|name>    print the scene as the loader builds it (a short level file
//                                  written out in full)
//   --data-dir DIR                 where saved progress and the log go (else ZULAN_DATA_DIR, else
//                                  the platform's per-user data folder)
//   --content DIR                  the content folder (default: the source tree's content/)
//   --gpu                          draw through SDL's accelerated renderer (window only); by
//                                  default it is chosen where the OpenGL driver is a hardware one
//   --software                     draw with SDL's software renderer (window only); the default
//                                  where there is no GPU or the driver is a software rasteriser
//   --backend URL                  the online backend (e.g. a local build/zulan-server); else
//                                  ZULAN_BACKEND_URL, else content/project.json "backend"
//   zulan --print-backend          print that address (an empty line: no backend) and exit
//   --click PATH                   headless: tap the button at the object path ("Canvas/a/b"),
//                                  as a finger would, before the frames run; repeatable, in order,
//                                  each after half a second (to shoot a menu's panels)
//   --back                         headless: press the device back key, in order with --click
//   --record FILE                  write every input the run takes in, with its frame, and what
//                                  is needed to play it again (a window, a headless run with
//                                  --click/--back, --autopilot, --story); see docs/CONTENT.md
//   --replay FILE                  play a recording again (headless or in a window) and print
//                                  replay: frames: N  hash: H  recorded: H  same|differs; exit 0
//                                  when the state hash is the recorded one, 1 if not, 2 for a
//                                  file that is broken, cut short, or made with other content
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>
#ifdef __ANDROID__
#include <SDL_system.h>
#endif

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/engine_types.hpp"
#include "engine/net/net_system.hpp"
#include "engine/net/playfab.hpp"
#include "engine/platform/app.hpp"
#include "engine/platform/input_recording.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/render_types.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/content_check.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/autopilot/StoryRun.hpp"
#include "game/game_types.hpp"
#include "game/score/ScoreAutopilot.hpp"
#include "game/score/gamemanager2.hpp"

namespace {

struct Options {
    bool headless = false;
    bool check_content = false;
    std::string scene;
    bool scene_given = false;
    std::string screenshot;
    int frames = 600;
    bool frames_given = false;  // --frames on the command line (an autopilot stops there)
    uint64_t seed = 1;
    std::string data_dir;
    std::string content_dir = ZULAN_CONTENT_DIR;
    std::string backend;
    bool help = false;
    bool gpu = false;
    bool software = false;
    bool autopilot = false;
    bool print_backend = false;
    bool story = false;  // --story: the whole story from "story"
    std::string expand;
    int stay_lane = -1;  // --policy stay:<lane>
    // Buttons tapped, in order, before the frames run; "" is a press of the back key.
    std::vector<std::string> clicks;
    int width = 1280, height = 720;  // --size: the window, and a headless screenshot
    zl::Insets safe_area;            // --safe-area: screen pixels the layout keeps clear
    std::string record, replay;      // --record FILE, --replay FILE
    // The options that shape a run, as given (a replay takes them from its file).
    std::vector<std::string> run_flags;
};

// "WxH" or "L,T,R,B": whole numbers within [lo, hi], split by sep; false if not that.
bool parse_ints(std::string_view v, char sep, size_t count, int lo, int hi, int* out) {
    for (size_t i = 0; i < count; ++i) {
        size_t end = i + 1 < count ? v.find(sep) : v.size();
        if (end == std::string_view::npos) return false;
        std::string_view part = v.substr(0, end);
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), out[i]);
        if (part.empty() || ec != std::errc() || p != part.data() + part.size() || out[i] < lo ||
            out[i] > hi)
            return false;
        v = i + 1 < count ? v.substr(end + 1) : std::string_view{};
    }
    return true;
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zulan: %s needs a value\n", argv[i]);
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--autopilot" || a == "--story" || a == "--policy" || a == "--frames" ||
            a == "--seed" || a == "--click" || a == "--back" || a == "--size" || a == "--safe-area")
            o.run_flags.emplace_back(a);
        if (a == "--gpu") {
            o.gpu = true;
        } else if (a == "--software") {
            o.software = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--story") {
            o.story = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--check-content") {
            o.check_content = true;
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
            o.scene_given = true;
        } else if (a == "--policy") {
            if (!value(v)) return std::nullopt;
            if (v == "autopilot") {
                o.stay_lane = -1;
            } else {
                char* end = nullptr;
                long lane = v.rfind("stay:", 0) == 0 ? std::strtol(v.c_str() + 5, &end, 10) : -1;
                if (!end || *end || end == v.c_str() + 5 || lane < 0 || lane > 3) {
                    std::fprintf(stderr,
                                 "zulan: --policy takes autopilot or stay:<lane> (lane 0 to 3)\n");
                    return std::nullopt;
                }
                o.stay_lane = int(lane);
            }
        } else if (a == "--expand") {
            if (!value(o.expand)) return std::nullopt;
        } else if (a == "--frames" || a == "--seed") {
            if (!value(v)) return std::nullopt;
            // Digits only: no sign, no spaces, nothing after, and within range.
            uint64_t n = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            const uint64_t most = a == "--frames" ? uint64_t(INT32_MAX) : UINT64_MAX;
            if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n > most) {
                std::fprintf(stderr, "zulan: %s takes a whole number from 0 to %llu, not \"%s\"\n",
                             argv[i - 1], (unsigned long long)most, v.c_str());
                return std::nullopt;
            }
            if (a == "--frames") {
                o.frames = int(n);
                o.frames_given = true;
            } else
                o.seed = n;
        } else if (a == "--click") {
            if (!value(v)) return std::nullopt;
            o.clicks.push_back(v);
        } else if (a == "--back") {
            o.clicks.push_back("");  // an empty path stands for the back key
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            int wh[2];
            if (!parse_ints(v, 'x', 2, 64, 8192, wh)) {
                std::fprintf(stderr, "zulan: --size takes WIDTHxHEIGHT (64 to 8192), not \"%s\"\n",
                             v.c_str());
                return std::nullopt;
            }
            o.width = wh[0], o.height = wh[1];
        } else if (a == "--safe-area") {
            if (!value(v)) return std::nullopt;
            int in[4];
            if (!parse_ints(v, ',', 4, 0, 4096, in)) {
                std::fprintf(stderr,
                             "zulan: --safe-area takes LEFT,TOP,RIGHT,BOTTOM pixels, not \"%s\"\n",
                             v.c_str());
                return std::nullopt;
            }
            o.safe_area = {float(in[0]), float(in[1]), float(in[2]), float(in[3])};
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.data_dir)) return std::nullopt;
        } else if (a == "--content") {
            if (!value(o.content_dir)) return std::nullopt;
        } else if (a == "--record" || a == "--replay") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) {
                std::fprintf(stderr, "zulan: %s takes a file name\n", argv[i - 1]);
                return std::nullopt;
            }
            (a == "--record" ? o.record : o.replay) = v;
        } else if (a == "--print-backend") {
            o.print_backend = true;
        } else if (a == "--backend") {
            if (!value(o.backend)) return std::nullopt;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            std::fprintf(stderr, "zulan: unknown option %s (try --help)\n", argv[i]);
            return std::nullopt;
        }
    }
    if (o.gpu && o.software) {
        std::fputs("zulan: --gpu and --software: choose one\n", stderr);
        return std::nullopt;
    }
    return o;
}

const char* kUsage =
    "usage: zulan [--scene <index|name>] [--gpu | --software] [--data-dir DIR] [--content DIR]\n"
    "             [--backend URL]\n"
    "       zulan [--size WxH] [--safe-area L,T,R,B] ...  the screen size and its insets\n"
    "       zulan --headless --scene <index|name> [--frames N] [--seed S] [--screenshot FILE]\n"
    "                        [--click PATH | --back]...\n"
    "       zulan --headless --scene <index|name> --autopilot [--policy autopilot|stay:<lane>]\n"
    "             [--seed S] [--frames N] [--screenshot FILE]\n"
    "       zulan --scene <index|name> --autopilot [--seed S] [--frames N]   in the window\n"
    "       zulan --headless --autopilot --story [--seed S]\n"
    "       zulan ... --record FILE        write the run's input to FILE\n"
    "       zulan [--headless] --replay FILE [--screenshot FILE]\n"
    "       zulan --check-content\n"
    "       zulan --expand <index|name>\n";

// The scene named on the command line, by build index or name; an error text (with the scenes
// there are) when there is no such scene or it is not made yet.
std::string scene_arg_error(const zl::ContentLibrary& content, const Options& o) {
    if (!o.scene_given) return {};
    const zl::SceneInfo* s = nullptr;
    const std::string& a = o.scene;
    int idx = 0;
    auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), idx);
    bool numeric = !a.empty() && ec == std::errc() && end == a.data() + a.size();
    s = numeric ? content.scene_by_index(idx) : content.scene_by_name(a);
    if (s && s->exists) return {};
    std::string made;
    for (const auto& x : content.build_list())
        if (x.exists) made += fmt::format("{}{} ({})", made.empty() ? "" : ", ", x.name, x.index);
    std::string what = s ? fmt::format("scene \"{}\" ({}) is not made yet", s->name, s->index)
                       : numeric ? fmt::format("no scene with build index {}", a)
                                 : fmt::format("no scene named \"{}\"", a);
    return fmt::format("zulan: --scene {}: {}; the scenes are: {}", a, what,
                       made.empty() ? "none" : made);
}

// --replay: the recording, read and checked against this content; nullopt, with a line on stderr,
// when it cannot be played here.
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
    Options recorded;
    recorded.scene = h.scene;
    recorded.scene_given = !h.scene.empty();
    if (std::string e = scene_arg_error(content, recorded); !e.empty()) {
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
    if (h.build != zl::build_identity())
        std::fprintf(stderr, "zulan: --replay %s: recorded by %s, played by %s\n", file,
                     h.build.c_str(), zl::build_identity().c_str());
    return replay;
}

// The first picture's atlas pages start decoding on worker threads while the window opens.
void prefetch_first_picture(zl::ContentLibrary& content, const std::string& scene) {
    char* end = nullptr;
    long idx = std::strtol(scene.c_str(), &end, 10);
    const zl::SceneInfo* s = scene.empty()      ? content.scene_by_name("menu")
                             : end && *end == 0 ? content.scene_by_index(int(idx))
                                                : content.scene_by_name(scene);
    if (!s || !s->exists) return;
    std::vector<std::string> errors;  // reported by the load itself
    if (auto data = content.read_scene(*s, errors))
        zl::SpriteLibrary::global().prefetch_pages_named_in(*data);
}

bool load_scene_arg(zl::World& world, const std::string& scene) {
    if (scene.empty()) return world.scenes().load_now("menu");
    char* end = nullptr;
    long idx = std::strtol(scene.c_str(), &end, 10);
    if (end && *end == 0) return world.scenes().load_now(int(idx));
    return world.scenes().load_now(scene);
}

// The autopilot plays on a copy of the saved progress kept in memory: a run leaves the player's
// progress as it was, and the same seed on the same progress plays the same game.
// Draws the world once at 1280x720 into a PNG; false (logged) on failure.
bool shoot(zl::World& world, zl::OffscreenTarget& target, const std::string& path) {
    if (!target.ok()) return false;
    zl::Renderer renderer(target.renderer());
    renderer.draw(world);
    return zl::save_png(target.renderer(), path);
}

// The screen a run lays out for: --size (1280x720 unless given) and the --safe-area insets.
void set_screen(const Options& o, zl::World& world) {
    world.input().screen_size = {float(o.width), float(o.height)};
    world.input().safe_area = o.safe_area;
}

std::unique_ptr<zl::OffscreenTarget> screenshot_target(const Options& o, zl::World& world) {
    if (o.screenshot.empty()) return nullptr;
    zl::prefer_dummy_video_driver();
    // Screenshots are --size (1280x720 unless given), whatever the machine: the same run gives
    // the same file.
    set_screen(o, world);
    return std::make_unique<zl::OffscreenTarget>(o.width, o.height);
}

// SIGTERM or SIGINT during a headless run ends it after the frame it is in, as closing a window
// does: the progress is saved, a recording gets its end line, the summary is printed.
volatile std::sig_atomic_t g_stop_signal = 0;

class StopOnSignal : public zl::System {
  public:
    void early_step(zl::World& w) override {
        if (g_stop_signal) w.quit();
    }
};

void install_headless_systems(zl::World& world) {
    zl::install_engine_systems(world);
    world.add_system(std::make_unique<StopOnSignal>());
    static bool handlers = [] {
        std::signal(SIGTERM, [](int) { g_stop_signal = 1; });
        std::signal(SIGINT, [](int) { g_stop_signal = 1; });
        return true;
    }();
    (void)handlers;
}

// --record: the run's input from its first frame to its last, and the end state's hash.
class Recording {
  public:
    // Starts on a world that is set up (seed, screen, store) and has run no frame yet; false,
    // with a line on stderr, if the file cannot be written.
    bool start(const Options& o, zl::World& world, const char* mode, const std::string& scene) {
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
        if (world.has_store())
            for (auto& [key, value] : world.store().entries()) h.progress[key] = value;
        rec_ = std::make_unique<zl::InputRecorder>(world);
        std::string error;
        if (!rec_->start(o.record, h, error)) {
            std::fprintf(stderr, "zulan: --record %s\n", error.c_str());
            rec_.reset();
            return false;
        }
        path_ = o.record;
        return true;
    }
    // The end line; a line on stderr if the file could not be written in full.
    void finish() {
        if (rec_ && !rec_->finish())
            std::fprintf(stderr, "zulan: --record %s: writing it failed\n", path_.c_str());
        rec_.reset();
    }

  private:
    std::unique_ptr<zl::InputRecorder> rec_;
    std::string path_;
};

// The saved progress copied into a store kept in memory (the autopilot's).
void copy_saved_progress(zl::ProgressStore& memory_store) {
    zl::ProgressStore saved(zl::ProgressStore::default_file());
    for (auto& [key, value] : saved.entries()) {
        if (auto* i = std::get_if<int32_t>(&value))
            memory_store.set_int(key, *i);
        else
            memory_store.set_float(key, std::get<float>(value));
    }
}

int run_autopilot(const Options& o, zl::ContentLibrary& content) {
    zl::ProgressStore memory_store({});
    copy_saved_progress(memory_store);
    zl::World world;
    set_screen(o, world);
    world.set_content(&content);
    world.set_store(&memory_store);
    world.random().reseed(o.seed);
    install_headless_systems(world);
    auto target = screenshot_target(o, world);
    Recording recording;
    if (!recording.start(o, world, "autopilot", o.scene)) return 2;
    if (!load_scene_arg(world, o.scene)) {
        std::fprintf(stderr, "zulan: the scene %s could not be loaded\n", o.scene.c_str());
        return 1;
    }
    if (world.find_first<zulan::gamemanager2>()) {
        // A score level: the physics bike's autopilot.
        // With --frames the ride stops there (a mid-ride screenshot), else at its result.
        double max_sec = o.frames_given ? o.frames / 60.0 : 600.0;
        zulan::ScoreAutopilot::Run run = zulan::ScoreAutopilot::play(world, o.seed, max_sec);
        std::printf("%s\n", run.line().c_str());
        if (target) {
            for (int i = 0; i < (o.frames_given ? 0 : 60); ++i) {
                world.frame(1.0f / 60.0f);
                world.input().begin_frame();
            }
        }
        recording.finish();
        if (target && !shoot(world, *target, o.screenshot)) return 1;
        return 0;
    }
    zulan::Autopilot::Settings settings;
    settings.stay_lane = o.stay_lane;
    zulan::Autopilot pilot(settings);
    zulan::AutopilotRun::Limits limits;
    if (o.frames_given) limits.max_frames = o.frames;
    zulan::AutopilotRun run = zulan::AutopilotRun::play(world, pilot, limits);
    std::printf("%s\n", run.line().c_str());
    if (target && !o.frames_given) {
        // The end panels pop in over a few seconds: shoot them settled (a shot with --frames is
        // of the ride at that frame, not of an end panel).
        for (int i = 0; i < 240; ++i) {
            world.frame(1.0f / 60.0f);
            world.input().begin_frame();
        }
    }
    recording.finish();
    if (target && !shoot(world, *target, o.screenshot)) return 1;
    if (run.no_rider) {
        std::fprintf(stderr, "zulan: scene %s has no rider tagged \"Player\" to drive\n",
                     o.scene.c_str());
        return 1;
    }
    return 0;
}

// The object at a path from the scene root ("Canvas/panel/button").
zl::GameObject* find_path(zl::World& world, std::string_view path) {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : world.roots()) {
        if (r->name != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (auto* o = r->find_child(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

// Taps the element at the path as a finger would: down for a frame, then up for a frame. False,
// with a line on stderr, if there is no such element on screen.
bool tap_path(zl::World& world, const std::string& path, int64_t id) {
    const float dt = 1.0f / 60.0f;
    zl::GameObject* o = find_path(world, path);
    zl::Rect r;
    if (!o || !o->active_in_hierarchy() || !zl::element_rect(*o, r)) {
        std::fprintf(stderr, "zulan: --click %s: no such element on screen\n", path.c_str());
        return false;
    }
    const zl::Vec2 at = zl::canvas_to_screen(world, {r.x + r.w / 2, r.y + r.h / 2});
    world.input().touch_begin(id, at);
    world.frame(dt);
    world.input().begin_frame();
    world.input().touch_end(id);
    world.frame(dt);
    world.input().begin_frame();
    return true;
}

// The whole story on a fresh profile kept in memory: the player's own progress is not read or
// written.
int run_story(const Options& o, zl::ContentLibrary& content) {
    zl::ProgressStore fresh({});
    zl::World world;
    set_screen(o, world);
    world.set_content(&content);
    world.set_store(&fresh);
    world.random().reseed(o.seed);
    install_headless_systems(world);
    Recording recording;
    if (!recording.start(o, world, "story", "story")) return 2;
    if (!world.scenes().load_now("story")) {
        std::fputs("zulan: the scene story could not be loaded\n", stderr);
        return 1;
    }
    zulan::StoryRun run = zulan::StoryRun::play(world, zulan::StoryRun::Limits{},
                                                [](const zulan::StoryRun::Scene& s) {
                                                    std::printf("%s\n", s.line().c_str());
                                                    std::fflush(stdout);
                                                });
    recording.finish();
    std::printf("%s\n", run.line().c_str());
    return run.complete ? 0 : 3;
}

int run_headless(const Options& o, zl::ContentLibrary& content) {
    if (o.autopilot && o.story) return run_story(o, content);
    if (o.autopilot) return run_autopilot(o, content);
    zl::ProgressStore store(zl::ProgressStore::default_file());
    zl::World world;
    set_screen(o, world);
    world.set_content(&content);
    world.set_store(&store);
    world.random().reseed(o.seed);
    install_headless_systems(world);
    auto target = screenshot_target(o, world);
    Recording recording;
    if (!recording.start(o, world, "headless", o.scene)) return 2;
    load_scene_arg(world, o.scene);
    const float dt = 1.0f / 60.0f;
    int64_t touch = 1;
    for (const std::string& path : o.clicks) {
        // The scene settles before each tap (menus pop their buttons in).
        for (int i = 0; i < 30; ++i) {
            world.frame(dt);
            world.input().begin_frame();
        }
        if (path.empty()) {
            world.input().press_back();
            world.frame(dt);
            world.input().begin_frame();
        } else if (!tap_path(world, path, touch++)) {
            recording.finish();
            return 1;
        }
    }
    int f = 0;
    for (; f < o.frames && !world.quit_requested(); ++f) {
        world.frame(dt);
        world.input().begin_frame();
        // Headless frames run far faster than the clock: each backend answer is awaited so it
        // arrives in the frame after its call, as at a real frame rate on a near server.
        zl::net::playfab(world).wait_for_answers(std::chrono::seconds(15));
    }
    recording.finish();
    store.save();
    int rc = 0;
    if (target && !shoot(world, *target, o.screenshot)) rc = 1;
    std::printf("scene: %s (%d)  frames: %d  time: %.3f  objects: %zu  seed: %llu\n",
                world.scenes().active_name().c_str(), world.scenes().active_index(), f,
                world.time().time, world.object_count(), (unsigned long long)o.seed);
    return rc;
}

// A fresh store in memory holding the progress a recording started from: a replay never reads or
// writes the player's own.
void load_recorded_progress(const zl::InputReplay& replay, zl::ProgressStore& store) {
    for (auto& [key, value] : replay.header().progress) {
        if (auto* i = std::get_if<int32_t>(&value))
            store.set_int(key, *i);
        else
            store.set_float(key, std::get<float>(value));
    }
}

// The line a replay ends with; 0 if it reached the recorded state, 1 if not.
int replay_result(const Options& o, zl::World& world, const zl::InputReplay& replay,
                  const std::string& error) {
    if (!error.empty()) {
        std::fprintf(stderr, "zulan: --replay %s: %s\n", o.replay.c_str(), error.c_str());
        return 1;
    }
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
    std::unique_ptr<zl::OffscreenTarget> target;
    if (!o.screenshot.empty()) {
        zl::prefer_dummy_video_driver();
        const zl::Vec2 size = world.input().screen_size;
        target = std::make_unique<zl::OffscreenTarget>(int(size.x), int(size.y));
    }
    load_scene_arg(world, replay.header().scene);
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
    }
    zl::install_engine_systems(world, /*null_audio=*/false);
    zl::AppOptions app_options;
    app_options.gpu = o.gpu;
    app_options.software = o.software;
    app_options.width = replay ? int(replay->header().screen.x) : o.width;
    app_options.height = replay ? int(replay->header().screen.y) : o.height;
    std::string replay_error;
    if (replay)
        app_options.input_source = [&](zl::World& w, float& dt) {
            return !replay->done() && replay->feed_frame(w, dt, replay_error);
        };
    // --autopilot: the same ride as headless, frame by frame (fixed frame time), shown in the
    // window; the result line is printed when it comes, and the end panels stay up for 4 s.
    zulan::Autopilot::Settings pilot_settings;
    pilot_settings.stay_lane = o.stay_lane;
    zulan::Autopilot pilot(pilot_settings);
    zulan::AutopilotRun run;
    zulan::AutopilotRun::Limits limits;
    if (o.frames_given) limits.max_frames = o.frames;
    // A score level: the physics bike's autopilot, to the same result line as headless.
    zulan::ScoreAutopilot score_pilot(o.seed);
    zulan::ScoreAutopilot::Run score_run;
    bool score_level = false;
    const double score_max_sec = o.frames_given ? o.frames / 60.0 : 600.0;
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
    prefetch_first_picture(content, replay ? replay->header().scene : o.scene);
    zl::App app(world, app_options);
    if (!app.open()) {
        if (app.no_display())
            std::fputs(
                "zulan: no display to open a window on (is DISPLAY set?); "
                "--headless runs without one\n",
                stderr);
        return app.no_display() ? 2 : 1;
    }
    Recording recording;
    if (!recording.start(o, world, o.autopilot ? "autopilot" : "window", o.scene)) return 2;
    const std::string& scene = replay ? replay->header().scene : o.scene;
    if (!load_scene_arg(world, scene)) zl::log::error("no scene to start with");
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

// The scene's data after expansion, as JSON on stdout; errors on stderr.
int print_expanded(const Options& o) {
    zl::ContentLibrary content;
    std::vector<std::string> errors;
    content.load(o.content_dir, errors);
    char* end = nullptr;
    long idx = std::strtol(o.expand.c_str(), &end, 10);
    const zl::SceneInfo* s =
        end && *end == 0 ? content.scene_by_index(int(idx)) : content.scene_by_name(o.expand);
    if (!s) {
        std::fprintf(stderr, "zulan: no scene %s in the build list\n", o.expand.c_str());
        return 1;
    }
    auto data = content.read_scene(*s, errors);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!data) return 1;
    std::printf("%s\n", data->dump(1).c_str());
    return errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __ANDROID__
    // The activity unpacked content/ and assets/ into the app's files folder: run from there.
    if (const char* dir = SDL_AndroidGetInternalStoragePath()) {
        std::error_code ec;
        std::filesystem::current_path(dir, ec);
    }
#endif
    auto opts = parse(argc, argv);
    if (!opts) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (opts->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    zl::register_engine_types(zl::Registry::global());
    zulan::register_game_types(zl::Registry::global());

    {
        std::error_code ec;
        const std::filesystem::path root = opts->content_dir;
        if (!std::filesystem::is_regular_file(root / "project.json", ec)) {
            std::fprintf(stderr, "zulan: --content %s: no content folder there (no project.json)\n",
                         opts->content_dir.c_str());
            return 2;
        }
    }
    if (opts->check_content) return zl::check_content(opts->content_dir) ? 0 : 1;
    if (!opts->expand.empty()) return print_expanded(*opts);

    if (!opts->data_dir.empty()) zl::paths::set_data_dir_override(opts->data_dir);
    if (!opts->backend.empty()) zl::net::set_backend_url_override(opts->backend);
    zl::log::open_file(zl::paths::data_dir() / "zulan.log");

    zl::ContentLibrary content;
    std::vector<std::string> errors;
    content.load(opts->content_dir, errors);
    for (auto& e : errors) zl::log::error("{}", e);

    if (opts->story && !opts->autopilot) {
        std::fputs("zulan: --story needs --autopilot\n", stderr);
        return 2;
    }
    if (opts->print_backend) {
        // The address the game would use (empty: none); scripts/play starts a server if so.
        std::printf("%s\n", zl::net::resolve_backend(content.settings().backend).base_url.c_str());
        return 0;
    }
    if (!opts->replay.empty() && !opts->record.empty()) {
        std::fputs("zulan: --replay plays a recording; it does not make one (no --record)\n",
                   stderr);
        return 2;
    }
    if (!opts->replay.empty() && !opts->run_flags.empty()) {
        std::fprintf(stderr, "zulan: --replay plays the run as recorded: no %s\n",
                     opts->run_flags.front().c_str());
        return 2;
    }
    if (opts->story && !opts->headless) {
        std::fputs("zulan: --autopilot --story needs --headless\n", stderr);
        return 2;
    }
    if (std::string e = scene_arg_error(content, *opts); !e.empty()) {
        std::fprintf(stderr, "%s\n", e.c_str());
        return 2;
    }
    std::optional<zl::InputReplay> replay;
    if (!opts->replay.empty()) {
        replay = open_replay(*opts, content);
        if (!replay) return 2;
    }
    if (opts->headless)
        return replay ? run_replay(*opts, content, *replay) : run_headless(*opts, content);
    if (!opts->screenshot.empty()) {
        std::fputs("zulan: --screenshot needs --headless\n", stderr);
        return 2;
    }
    return run_window(*opts, content, replay ? &*replay : nullptr);
}
