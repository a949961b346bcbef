// zulan: the game binary.
//   zulan                          play (window)
//   zulan --headless --scene <index|name> --frames N [--seed S]
//                                  run a scene without window or sound, print one summary line
//   zulan --check-content          load every scene and template of the build list; non-zero exit
//                                  on any error
//   --data-dir DIR                 where saved progress and the log go (else ZULAN_DATA_DIR, else
//                                  the platform's per-user data folder)
//   --content DIR                  the content folder (default: the source tree's content/)
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/engine_types.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/content_check.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "game/game_types.hpp"

namespace {

struct Options {
    bool headless = false;
    bool check_content = false;
    std::string scene;
    int frames = 600;
    uint64_t seed = 1;
    std::string data_dir;
    std::string content_dir = ZULAN_CONTENT_DIR;
    bool help = false;
};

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
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--check-content") {
            o.check_content = true;
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--frames" || a == "--seed") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            if (!end || *end) {
                std::fprintf(stderr, "zulan: %s takes a whole number\n", argv[i - 1]);
                return std::nullopt;
            }
            if (a == "--frames")
                o.frames = int(n);
            else
                o.seed = n;
        } else if (a == "--data-dir") {
            if (!value(o.data_dir)) return std::nullopt;
        } else if (a == "--content") {
            if (!value(o.content_dir)) return std::nullopt;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            std::fprintf(stderr, "zulan: unknown option %s (try --help)\n", argv[i]);
            return std::nullopt;
        }
    }
    return o;
}

const char* kUsage =
    "usage: zulan [--data-dir DIR] [--content DIR]\n"
    "       zulan --headless --scene <index|name> [--frames N] [--seed S]\n"
    "       zulan --check-content\n";

bool load_scene_arg(zl::World& world, const std::string& scene) {
    if (scene.empty()) return world.scenes().load_now("menu");
    char* end = nullptr;
    long idx = std::strtol(scene.c_str(), &end, 10);
    if (end && *end == 0) return world.scenes().load_now(int(idx));
    return world.scenes().load_now(scene);
}

int run_headless(const Options& o, zl::ContentLibrary& content) {
    zl::ProgressStore store(zl::ProgressStore::default_file());
    zl::World world;
    world.set_content(&content);
    world.set_store(&store);
    world.random().reseed(o.seed);
    zl::install_engine_systems(world);
    load_scene_arg(world, o.scene);
    const float dt = 1.0f / 60.0f;
    int f = 0;
    for (; f < o.frames && !world.quit_requested(); ++f) {
        world.frame(dt);
        world.input().begin_frame();
    }
    store.save();
    std::printf("scene: %s (%d)  frames: %d  time: %.3f  objects: %zu  seed: %llu\n",
                world.scenes().active_name().c_str(), world.scenes().active_index(), f,
                world.time().time, world.object_count(), (unsigned long long)o.seed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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

    if (opts->check_content) return zl::check_content(opts->content_dir) ? 0 : 1;

    if (!opts->data_dir.empty()) zl::paths::set_data_dir_override(opts->data_dir);
    zl::log::open_file(zl::paths::data_dir() / "zulan.log");

    zl::ContentLibrary content;
    std::vector<std::string> errors;
    content.load(opts->content_dir, errors);
    for (auto& e : errors) zl::log::error("{}", e);

    if (opts->headless) return run_headless(*opts, content);
    // The windowed game comes with the presentation layer; until then play headless.
    zl::log::warn("no window yet: running headless");
    return run_headless(*opts, content);
}
