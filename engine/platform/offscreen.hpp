#pragma once
// A software render target in memory: no window and no video driver needed. Headless
// screenshots and render tests draw here; the same input gives the same pixels.
#include <SDL.h>

namespace zl {

class OffscreenTarget {
  public:
    explicit OffscreenTarget(int width = 1280, int height = 720);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Surface* surface() const { return surface_; }
    // The colour at a pixel, x from the left, y from the TOP (image rows); black outside.
    SDL_Color pixel(int x, int y) const;

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// Headless runs use SDL's dummy video driver unless the environment already picked one.
void prefer_dummy_video_driver();

}  // namespace zl
