#pragma once
// A rival in the traffic lanes: dodges like a traffic car, and speeds up with a wheelie ("tak")
// while the rider rides alongside.
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class spawnObjects;

class gholam : public zl::Behaviour {
  public:
    std::vector<zl::Ref<zl::SpriteRenderer>>
        sprite_rendere;              // sprites under the last child at the latest lane change
    float speed = 0;                 // forward speed, units/s, recomputed every frame
    int index_Pos = 1;               // lane index into the spawner's points
    zl::Ref<spawnObjects> SP;        // the scene's spawner
    zl::Ref<zl::GameObject> player;  // the rider's object, tag "Player"
    zl::Ref<zl::Animator> anim;      // the rival's own state machine

    void start() override;
    void update() override;
    void fixed_update() override;
    void on_trigger_enter(zl::Collider& other) override;
    static void describe(zl::Describe<gholam>& d);
};

}  // namespace zulan
