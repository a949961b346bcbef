#pragma once
// Spawns the ride chosen in the garage (saved "motor"), dressed in the saved outfit ("cloths").
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class motor_manager : public zl::Behaviour {
  public:
    std::vector<zl::TemplateRef>
        motors;                   // ride templates by motorbike index; unlisted: the catalogue's
    int index_motor = 0;          // motorbike index spawned
    zl::Vec2 postion_spawnmotor;  // where the ride is placed, world units
    int id = 0;                   // outfit index applied, 0..4 for labels "A".."E"
    std::vector<zl::Ref<zl::SpriteResolver>> re;  // sprite-swap components found at spawn

    // spawn the saved ride and apply the saved outfit
    void Spawn_player();
    static void describe(zl::Describe<motor_manager>& d);
};

}  // namespace zulan
