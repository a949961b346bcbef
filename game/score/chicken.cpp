/*
 * Removes the chicken on its first hit by a part of the bike and leaves the effect in its place;
 * the destroying() test prevents a second effect.
 */
#include "game/score/chicken.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "game/score/prop_effect.hpp"

namespace zulan {

void chicken::on_collision_enter(const zl::Collision& c) {
    if (!c.other || !is_player_part(*c.other) || object().destroying()) return;
    spawn_prop_effect(world(), effect, object().position(), 0.5f);
    world().destroy(object());
}

void chicken::describe(zl::Describe<chicken>& d) {
    d.field("effect", &chicken::effect);
}

}  // namespace zulan
