#pragma once
// Something carried on the rider's motorbike (the passenger of lvl2, the box of lvl_3): spawned on
// the ride, moved under its first child, then scaled and shifted for the saved motorbike.
#include "engine/core/fields.hpp"
#include "engine/core/game_object.hpp"

namespace zulan {

class Gamemanager;
class player;

namespace ride_cargo {

enum class Kind { Passenger, Box };

// The rider behaviour of the level manager (else the one tagged "Player"), or nullptr.
zulan::player* rider_behaviour(zl::World& w, Gamemanager* gm);
// Its object, or nullptr.
zl::GameObject* rider_of(zl::World& w, Gamemanager* gm);
// Spawns tpl on the rider and places it for the saved "motor"; nullptr when it could not.
zl::GameObject* load(zl::World& w, const zl::TemplateRef& tpl, zl::GameObject& rider, Kind kind);

}  // namespace ride_cargo
}  // namespace zulan
