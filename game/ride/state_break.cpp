#include "game/ride/state_break.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "game/ride/player.hpp"

namespace zulan {

namespace {

// The rider the brake belongs to: on the animator's object or above it, else the scene's one.
player* rider_of(zl::Animator& a) {
    if (auto* p = a.object().get_in_parent<player>()) return p;
    return a.world().find_first<player>();
}

}  // namespace

void state_break::on_state_enter(zl::Animator& a) {
    player* p = rider_of(a);
    if (!p) return;
    speed = p->normal_speed;
    p->normal_speed = kBrakeSpeed;
}

void state_break::on_state_update(zl::Animator& a) {
    // Held, not just set: a wheelie still held from before the brake would otherwise speed the
    // ride up again while the brake plays.
    if (player* p = rider_of(a)) p->normal_speed = kBrakeSpeed;
}

void state_break::on_state_exit(zl::Animator& a) {
    player* p = rider_of(a);
    if (!p) return;
    p->normal_speed = speed;
    p->isbreak = false;
}

}  // namespace zulan
