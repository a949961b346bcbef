#pragma once
// Every pixel of an offscreen target, row after row, for comparing whole pictures.
#include <vector>

#include <SDL.h>

#include "engine/platform/offscreen.hpp"

namespace zl::render_test {

inline std::vector<Uint32> pixels(const OffscreenTarget& t) {
    SDL_Surface* s = t.surface();
    std::vector<Uint32> out;
    for (int y = 0; y < s->h; ++y) {
        auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        out.insert(out.end(), row, row + s->w);
    }
    return out;
}

}  // namespace zl::render_test
