#pragma once
// A traffic car: drives right at its lane's speed and dodges into a neighbouring lane on contact.
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class spawnObjects;

class car : public zl::Behaviour {
  public:
    std::vector<zl::Ref<zl::SpriteRenderer>>
        sprite_rendere;        // sprites under the last child; the first one's layer is the lane
    float speed = 0;           // forward speed, units/s; set from the lane
    int index_Pos = 0;         // lane index into the spawner's points
    zl::Ref<spawnObjects> SP;  // the scene's spawner

    void update() override;                               // every frame
    void fixed_update() override;                         // every physics step
    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    // set-up once the spawner has set index_Pos and the lane container
    void insialize();
    static void describe(zl::Describe<car>& d);
};

}  // namespace zulan
