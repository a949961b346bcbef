/*
 * Spawns a splash at the position of each bike part whose collider enters the area, so frame and
 * wheels can splash separately.
 */
#include "game/score/water.hpp"

#include "engine/core/collider.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "game/score/prop_effect.hpp"

namespace zulan {

void water::on_trigger_enter(zl::Collider& other) {
    zl::GameObject* o = &other.object();
    if (!is_player_part(*o)) return;
    spawn_prop_effect(world(), effect, o->position(), 0.5f);
}

void water::describe(zl::Describe<water>& d) {
    d.field("effect", &water::effect);
}

}  // namespace zulan
