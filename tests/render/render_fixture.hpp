#pragma once
// A world with an offscreen 1280x720 software target and a renderer drawing into it.
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_types.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"

namespace zl::render_test {

// A solid-colour surface the sprite library can own.
inline SDL_Surface* solid(int w, int h, SDL_Color c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    return s;
}

// A w x h surface in four colours, one a quarter: left top, right top, left bottom, right
// bottom; a test sees from them where and which way round a picture landed.
inline SDL_Surface* quarter_surface(int w, int h, const SDL_Color (&c)[4]) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    Uint32 colours[4];
    for (int i = 0; i < 4; ++i) colours[i] = SDL_MapRGBA(s->format, c[i].r, c[i].g, c[i].b, c[i].a);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = colours[(x >= w / 2) + 2 * (y >= h / 2)];
    }
    return s;
}

inline bool same(SDL_Color a, SDL_Color b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

inline std::string str(SDL_Color c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

constexpr SDL_Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kMagenta{255, 0, 255, 255}, kBlack{0, 0, 0, 255};

class RenderFixture : public ::testing::Test {
  protected:
    RenderFixture() {
        register_render_types(Registry::global());
        h.content().settings().sorting_layers = {"Default", "back", "front"};
        renderer = std::make_unique<Renderer>(target.renderer(), nullptr, &sprites);
    }

    World& world() { return h.world(); }

    // A camera with a plain green background at the origin, showing y -5..5.
    Camera& add_camera(Vec2 pos = {}) {
        auto& o = world().create("camera");
        o.tag = "MainCamera";
        o.set_position(pos);
        auto& c = o.add<Camera>();
        c.background = {0, 1, 0, 1};
        return c;
    }

    GameObject& add_canvas() {
        auto& o = world().create("canvas");
        o.add<Canvas>();
        o.add<RectTransform>();
        return o;
    }

    // A UI element centred on its parent at `offset` (canvas px) of the given size.
    GameObject& add_element(GameObject& parent, const std::string& name, Vec2 size,
                            Vec2 offset = {}) {
        auto& o = world().create(name, &parent);
        auto& rt = o.add<RectTransform>();
        rt.size_delta = size;
        rt.anchored_position = offset;
        return o;
    }

    SpriteRenderer& add_sprite(const std::string& name, const std::string& sprite, Vec2 pos,
                               const std::string& layer = "Default", int order = 0) {
        auto& o = world().create(name);
        o.set_position(pos);
        auto& sr = o.add<SpriteRenderer>();
        sr.sprite = sprite;
        sr.sorting_layer = layer;
        sr.order = order;
        return sr;
    }

    SDL_Color draw_and_read(int x, int y) {
        renderer->draw(world());
        return target.pixel(x, y);
    }

    testkit::Harness h{{}};
    OffscreenTarget target{1280, 720};
    SpriteLibrary sprites;
    std::unique_ptr<Renderer> renderer;
};

}  // namespace zl::render_test
