/*
 * Adapts the traffic cars' lane code to a rival and finds the scene objects it needs. The lookups
 * give an empty ref when nothing is found, so callers test the ref on use.
 */
#include "game/story/rival_lane.hpp"

#include <cmath>

#include "engine/core/world.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/spawnObjects.hpp"

namespace zulan::rival_lane {

std::vector<zl::Ref<zl::SpriteRenderer>> paint_to_parent_lane(zl::GameObject& self) {
    zl::GameObject* parent = self.parent();
    if (!parent) return {};
    return car::paint_children(self, parent->name);
}

zl::Ref<spawnObjects> find_spawner(zl::World& w) {
    auto* sp = w.find_first<spawnObjects>();
    return sp ? sp->ref<spawnObjects>() : zl::Ref<spawnObjects>{};
}

zl::Ref<zl::GameObject> find_rider(zl::World& w) {
    zl::GameObject* o = w.find_with_tag("Player", false);
    return o ? o->ref() : zl::Ref<zl::GameObject>{};
}

bool close_to(const zl::GameObject& self, const zl::GameObject* rider) {
    // Height plays no part, and a gap of exactly 5 units is not close.
    return rider && std::abs(self.position().x - rider->position().x) < kCloseDistance;
}

void dodge(zl::GameObject& self, zl::GameObject& other, int& lane,
           std::vector<zl::Ref<zl::SpriteRenderer>>& sprites) {
    auto* first = self.get_in_children<zl::SpriteRenderer>();
    if (!first) return;
    // car::dodge() works on this one-element list; the caller's list is replaced only when it
    // returns true and otherwise stays as it was.
    std::vector<zl::Ref<zl::SpriteRenderer>> current{first->ref<zl::SpriteRenderer>()};
    if (car::dodge(self, other, lane, current)) sprites = std::move(current);
}

void drive(zl::GameObject& self, float speed, float dt) {
    // At rotation 0, speed 25 and a 0.02 s step move the object 0.5 units along x.
    zl::Vec2 forward = zl::Vec2{1, 0}.rotated(self.rotation());
    self.translate(forward * (speed * dt));
}

}  // namespace zulan::rival_lane
