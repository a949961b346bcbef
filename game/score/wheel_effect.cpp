/*
 * Spawns a short-lived dust effect whenever the wheel starts touching ground.
 */
#include "game/score/wheel_effect.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "game/score/prop_effect.hpp"

namespace zulan {

void wheel_effect::on_collision_enter(const zl::Collision& c) {
    if (c.other_tag != "ground") return;
    // The offset ignores the wheel's rotation: a wheel at (10, 2) puts dust at (9.65, 1.8).
    spawn_prop_effect(world(), effect, object().position() + zl::Vec2{-kDustBack, -kDustDown},
                      0.7f);
}

void wheel_effect::describe(zl::Describe<wheel_effect>& d) {
    d.field("effect", &wheel_effect::effect);
}

}  // namespace zulan
