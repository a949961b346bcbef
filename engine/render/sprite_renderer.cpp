/*
 * Works out the rectangle a sprite covers, first around its object's origin, then in the world,
 * and tests it against the main camera. Nothing is cached: each call looks the sprite up by name,
 * so a name SpriteResolver writes into the renderer counts from the next call. Overloads without a
 * library use the global one, whose first use reads the atlases.
 */
#include "engine/render/sprite_renderer.hpp"

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/ui/widgets.hpp"

namespace zl {

Rect SpriteRenderer::local_rect() const {
    return local_rect(SpriteLibrary::global());
}

Rect SpriteRenderer::bounds() const {
    return bounds(SpriteLibrary::global());
}

Rect SpriteRenderer::local_rect(const SpriteLibrary& lib) const {
    const SpriteInfo* info = lib.find(sprite);
    Vec2 sz = size;
    Vec2 pivot{0.5f, 0.5f};
    if (info) {
        // Only a size of zero on both axes means the sprite's own size; with one axis zero, that
        // side stays zero.
        if (sz.x == 0 && sz.y == 0) sz = info->world_size();
        pivot = info->pivot;
    } else if (sz.x == 0 && sz.y == 0) {
        sz = {1, 1};
    }
    // With pivot.x 0.25 and width 4 the rect spans -1 to 3; flip_x makes x0 -(-1 + 4) = -3, so it
    // spans -3 to 1.
    float x0 = -pivot.x * sz.x, y0 = -pivot.y * sz.y;
    // Mirroring keeps the pivot where it is: the far edge swings to the other side.
    if (flip_x) x0 = -(x0 + sz.x);
    if (flip_y) y0 = -(y0 + sz.y);
    return {x0, y0, sz.x, sz.y};
}

Rect SpriteRenderer::bounds(const SpriteLibrary& lib) const {
    Rect r = local_rect(lib);
    Affine m = object().local_to_world();
    // All four corners are needed: under rotation any of them may be the extreme one.
    Vec2 corners[4] = {m.apply({r.x, r.y}), m.apply({r.x + r.w, r.y}),
                       m.apply({r.x + r.w, r.y + r.h}), m.apply({r.x, r.y + r.h})};
    float minx = corners[0].x, maxx = minx, miny = corners[0].y, maxy = miny;
    for (auto& c : corners) {
        minx = std::min(minx, c.x);
        maxx = std::max(maxx, c.x);
        miny = std::min(miny, c.y);
        maxy = std::max(maxy, c.y);
    }
    return {minx, miny, maxx - minx, maxy - miny};
}

void SpriteRenderer::describe(Describe<SpriteRenderer>& d) {
    d.field("sprite", &SpriteRenderer::sprite)
        .field("sorting_layer", &SpriteRenderer::sorting_layer)
        .field("order", &SpriteRenderer::order)
        .field("color", &SpriteRenderer::color)
        .field("flip_x", &SpriteRenderer::flip_x)
        .field("flip_y", &SpriteRenderer::flip_y)
        .field("size", &SpriteRenderer::size);
}

void SpriteResolver::set_label(const std::string& l) {
    label = l;
    apply();
}

void SpriteResolver::apply() {
    // A world sprite, or else a UI image (a figure shown on a menu screen).
    auto* sr = object().get<SpriteRenderer>();
    auto* img = sr ? nullptr : object().get<Image>();
    if (!sr && !img) {
        log::content_warning("sprite renderer for resolver on", object().path());
        return;
    }
    // An empty category leaves the sprite as it was; "hat" with label "red" gives "hat_red".
    if (category.empty()) return;
    (sr ? sr->sprite : img->sprite) = category + "_" + label;
}

void SpriteResolver::describe(Describe<SpriteResolver>& d) {
    d.field("category", &SpriteResolver::category).field("label", &SpriteResolver::label);
}

bool SpriteRenderer::is_visible() const {
    if (!active_and_enabled()) return false;
    // Without a main camera nothing counts as visible.
    Camera* cam = Camera::main(world());
    return cam && cam->is_visible(bounds(), world().input().screen_size);
}

}  // namespace zl
