#pragma once
// What the lane rivals (gholam, naser) share with the traffic cars: their set-up in a lane
// container, the glide to the lane height, the lane rule on contact, and "close to the rider".
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class spawnObjects;

namespace rival_lane {

// Horizontal distance to the rider under which a rival counts as alongside, units.
inline constexpr float kCloseDistance = 5;

// Paints the sprites under each direct child into the layer named like the rival's parent (its
// lane container); returns the last child's sprites. Without a parent nothing changes.
std::vector<zl::Ref<zl::SpriteRenderer>> paint_to_parent_lane(zl::GameObject& self);
// The scene's spawner, or an empty ref.
zl::Ref<spawnObjects> find_spawner(zl::World& w);
// The rider's object by the tag "Player", or an empty ref.
zl::Ref<zl::GameObject> find_rider(zl::World& w);
// Strictly closer than kCloseDistance along x; no rider is never close.
bool close_to(const zl::GameObject& self, const zl::GameObject* rider);
// The lane rule against what the trigger met, reading the current lane from the first sprite on
// the rival or below it.
void dodge(zl::GameObject& self, zl::GameObject& other, int& lane,
           std::vector<zl::Ref<zl::SpriteRenderer>>& sprites);
// Forward along the object's own x axis.
void drive(zl::GameObject& self, float speed, float dt);

}  // namespace rival_lane
}  // namespace zulan
