#include "engine/platform/device.hpp"

#include <SDL.h>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"

namespace zl {

void start_intent(World& w, const Intent& intent) {
    w.recorder().intents.push_back({intent.action, intent.data, intent.package});
    log::info("intent {} {} for {} (no Android here)", intent.action, intent.data, intent.package);
}

void open_link(World& w, const std::string& url) {
    w.recorder().links.push_back(url);
    // Headless runs and tests only record the link.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_OpenURL(url.c_str()) != 0)
        log::warn("cannot open {}: {}", url, SDL_GetError());
}

}  // namespace zl
