/*
 * Turns the rider's contact into attack() on the first naser found; other tags, or no naser, do
 * nothing.
 */
#include "game/story/spawn_pin.hpp"

#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"
#include "game/story/naser.hpp"

namespace zulan {

void spawn_pin::on_trigger_enter(zl::Collider& other) {
    if (other.object().tag != "Player") return;
    if (auto* n = world().find_first<naser>()) n->attack();
}

void spawn_pin::describe(zl::Describe<spawn_pin>& /*d*/) {}

}  // namespace zulan
