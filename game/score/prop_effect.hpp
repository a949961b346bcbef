#pragma once
// The effect copy every score prop leaves: spawned upright at a point, removed after a while.
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace zl {
class World;
class GameObject;
}  // namespace zl

namespace zulan {

// The bike is a frame with wheels on bodies of their own: a part of it is any object whose
// chain of parents reaches the one tagged "Player".
bool is_player_part(const zl::GameObject& o);

void spawn_prop_effect(zl::World& w, const zl::TemplateRef& effect, zl::Vec2 at, float life_sec);

}  // namespace zulan
