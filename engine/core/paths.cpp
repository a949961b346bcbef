#include "engine/core/paths.hpp"

#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "engine/core/log.hpp"

namespace zl::paths {
namespace {

std::mutex g_mutex;
std::filesystem::path g_override;

std::filesystem::path platform_dir() {
    // SDL_GetPrefPath needs no SDL_Init; it creates the folder and ends it with a separator.
    char* pref = SDL_GetPrefPath("zulan", "zulan");
    if (!pref) {
        log::error("no per-user data folder from the platform ({}); using ./zulan-data",
                   SDL_GetError());
        return "zulan-data";
    }
    std::filesystem::path dir(pref);
    SDL_free(pref);
    return dir;
}

}  // namespace

std::filesystem::path data_dir() {
    std::filesystem::path dir;
    {
        std::lock_guard lock(g_mutex);
        dir = g_override;
    }
    if (dir.empty()) {
        const char* env = std::getenv("ZULAN_DATA_DIR");
        if (env && *env) dir = env;
    }
    if (dir.empty()) dir = platform_dir();

    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(dir, ec);
    if (!ec) dir = abs;
    // Drop the trailing separator of the pref path, so dir / "file" and log lines look alike.
    if (!dir.has_filename() && dir.has_parent_path()) dir = dir.parent_path();

    ec.clear();
    std::filesystem::create_directories(dir, ec);
    if (ec) log::error("cannot create data folder {}: {}", dir.string(), ec.message());
    return dir;
}

void set_data_dir_override(std::filesystem::path dir) {
    std::lock_guard lock(g_mutex);
    g_override = std::move(dir);
}

}  // namespace zl::paths
