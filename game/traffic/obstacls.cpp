#include "game/traffic/obstacls.hpp"

#include "engine/core/game_object.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

namespace {
// Heights beyond which an obstacle stands on a pavement rather than in a lane, units.
constexpr float kNearPavementBelow = -2;
constexpr float kFarPavementFrom = 0.6f;
}  // namespace

void obstacls::start() {
    auto* sr = object().get<zl::SpriteRenderer>();
    if (!sr) return;
    float y = object().position().y;
    if (y < kNearPavementBelow) {
        sr->sorting_layer = "peple";
        sr->order = 6;
    } else if (y >= kFarPavementFrom) {
        sr->sorting_layer = "obstacl";
        sr->order = 0;
    }
}

void obstacls::describe(zl::Describe<obstacls>& /*d*/) {}

}  // namespace zulan
