#include "game/traffic/oil_slick.hpp"

#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/ride/player.hpp"

namespace zulan {

void oil_slick::on_trigger_enter(zl::Collider& other) {
    if (spent) return;
    auto* rider = other.object().get<player>();
    if (!rider || rider->isfall) return;
    auto* mine = object().get<zl::SpriteRenderer>();
    auto* theirs = rider->sprite_render.get();
    if (!mine || !theirs || mine->sorting_layer != theirs->sorting_layer) return;
    // Towards the middle of the road: the two nearer lanes slide farther, the two farther nearer.
    int step = rider->indexWaypoint <= 1 ? 1 : -1;
    if (!rider->shift_lane(step)) rider->shift_lane(-step);
    spent = true;
}

void oil_slick::describe(zl::Describe<oil_slick>& /*d*/) {}

}  // namespace zulan
