#pragma once
// Something carried on the rider's motorbike (the passenger of lvl2, the box of lvl_3): spawned on
// the ride, moved under its first child, then scaled and shifted for the saved motorbike.
#include "engine/core/game_object.hpp"
#include "engine/core/fields.hpp"

namespace zulan {

class Gamemanager;

namespace ride_cargo {

enum class Kind { Passenger, Box };

// The rider's object of the level manager, or nullptr.
zl::GameObject* rider_of(Gamemanager* gm);
// Spawns tpl on the rider and places it for the saved "motor"; nullptr when it could not.
zl::GameObject* load(zl::World& w, const zl::TemplateRef& tpl, zl::GameObject& rider, Kind kind);

}  // namespace ride_cargo
}  // namespace zulan
