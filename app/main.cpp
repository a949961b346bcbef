// zulan: the game binary. `zulan --help` lists the ways to run it and every option (the table in
// options.cpp); each way has a file of its own here: headless_mode, autopilot_mode, story_mode,
// replay_mode, window_mode and expand_mode.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifdef __ANDROID__
#include <SDL_system.h>

#include "engine/net/http_worker.hpp"
#include "engine/platform/android/android_bridge.hpp"
#endif

#include "app/modes.hpp"
#include "app/options.hpp"
#include "app/run_support.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/registry.hpp"
#include "engine/engine_types.hpp"
#include "engine/net/net_system.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/content_check.hpp"
#include "game/game_types.hpp"
#include "game/level/story_rules.hpp"

using namespace zulan::app;

int main(int argc, char** argv) {
#ifdef __ANDROID__
    // The activity unpacked content/ and assets/ into the app's files folder: run from there.
    if (const char* dir = SDL_AndroidGetInternalStoragePath()) {
        std::error_code ec;
        std::filesystem::current_path(dir, ec);
    }
    // libcurl on the phone has no certificate store of its own: the system's, written out.
    if (std::string ca = zl::android::ca_file(); !ca.empty())
        zl::net::set_ca_file(ca);
    else
        zl::log::warn("android: no certificate store for HTTPS; backend calls will fail");
#endif
    auto opts = parse_options(argc, argv);
    if (!opts) {
        std::fputs(usage(false).c_str(), stderr);
        return 2;
    }
    if (opts->help) {
        std::fputs(usage(true).c_str(), stdout);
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
    if (opts->check_content) {
        // The scenes and templates, then the story's rules across the build list.
        bool ok = zl::check_content(opts->content_dir);
        zl::ContentLibrary content;
        std::vector<std::string> ignored;
        content.load(opts->content_dir, ignored);
        auto rules = zulan::story_rules::check(content);
        for (auto& e : rules) std::fprintf(stderr, "%s\n", e.c_str());
        if (!rules.empty())
            std::fprintf(stderr, "check-content: %zu story rule error%s\n", rules.size(),
                         rules.size() == 1 ? "" : "s");
        return ok && rules.empty() ? 0 : 1;
    }
    if (opts->expand_given) return print_expanded(*opts);

    if (opts->data_dir_given) zl::paths::set_data_dir_override(opts->data_dir);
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
    if (std::string e = scene_arg_error(content, opts->scene, opts->scene_given); !e.empty()) {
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
