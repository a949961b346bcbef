/*
 * Caps the rider's normal_speed when it touches the patch and lifts it again on leaving. holding_
 * links the two events, so an exit changes the speed only if an earlier contact passed the lane
 * test.
 */
#include "game/traffic/gravel_patch.hpp"

#include <algorithm>

#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/ride/player.hpp"

namespace zulan {

void gravel_patch::on_trigger_enter(zl::Collider& other) {
    auto* rider = other.object().get<player>();
    if (!rider || rider->isfall) return;
    auto* mine = object().get<zl::SpriteRenderer>();
    auto* theirs = rider->sprite_render.get();
    if (!mine || !theirs || mine->sorting_layer != theirs->sorting_layer) return;
    // min never speeds up a slower rider: with slow 0.55 and Min_speed 10, 14 becomes 5.5 while 4
    // stays 4.
    rider->normal_speed = std::min(rider->normal_speed, rider->Min_speed * slow);
    holding_ = true;
}

void gravel_patch::on_trigger_exit(zl::Collider& other) {
    auto* rider = other.object().get<player>();
    if (!rider || !holding_) return;
    holding_ = false;
    rider->normal_speed = std::max(rider->normal_speed, rider->Min_speed);
}

void gravel_patch::describe(zl::Describe<gravel_patch>& d) {
    d.field("slow", &gravel_patch::slow);
}

}  // namespace zulan
