/*
 * Breaks the box on the first hit by a part of the bike, with effect, sound and removal; the
 * destroying() test keeps further contacts from doing it all again.
 */
#include "game/score/box.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/score/prop_effect.hpp"

namespace zulan {

void box::on_collision_enter(const zl::Collision& c) {
    if (!c.other || !is_player_part(*c.other) || object().destroying()) return;
    spawn_prop_effect(world(), effect, object().position(), 0.5f);
    if (auto* s = world().find_first<sound_manager>()) s->play("explotion");
    world().destroy(object());
}

void box::describe(zl::Describe<box>& d) {
    d.field("effect", &box::effect);
}

}  // namespace zulan
