/*
 * Gives SDL a picture in memory to draw on: a 32-bit ARGB surface and a software renderer that
 * writes into it, with pixel() reading straight from the surface. A failed step is logged and
 * leaves renderer_ null, which ok() reports.
 */
#include "engine/platform/offscreen.hpp"

#include "engine/core/log.hpp"

namespace zl {

OffscreenTarget::OffscreenTarget(int w, int h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        log::error("offscreen target {}x{}: {}", w, h, SDL_GetError());
        return;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) log::error("offscreen renderer: {}", SDL_GetError());
}

OffscreenTarget::~OffscreenTarget() {
    // The renderer draws into the surface, so it goes first.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

SDL_Color OffscreenTarget::pixel(int x, int y) const {
    SDL_Color c{0, 0, 0, 0};
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return c;
    // The pitch is in bytes, so rows are stepped as bytes.
    auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 px = reinterpret_cast<const Uint32*>(row)[x];
    SDL_GetRGBA(px, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

void prefer_dummy_video_driver() {
    if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace zl
