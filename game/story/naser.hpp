#pragma once
// A rival in the traffic lanes that throws a pin onto the road each time the rider passes a throw
// marker (spawn_pin), at most once every 10 s. `isferi` is the faster variant whose pins land in
// the rider's own lane.
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class spawnObjects;

class naser : public zl::Behaviour {
  public:
    float speed = 0;             // forward speed, units/s, recomputed every frame
    zl::Ref<zl::Animator> anim;  // the rival's own state machine
    zl::TemplateRef pin;         // the pin it throws, tagged "pin"
    float time_pin = 0;          // s until the next throw is allowed; the scene value is the first
    zl::Ref<spawnObjects> SP;    // the scene's spawner
    int index_Pos = 1;           // lane index into the spawner's points
    std::vector<zl::Ref<zl::SpriteRenderer>>
        sprite_rendere;              // sprites under the last child at the latest lane change
    bool isferi = false;             // the faster variant with aimed throws
    zl::Ref<zl::GameObject> player;  // the rider's object, tag "Player"

    void start() override;
    void update() override;
    void fixed_update() override;
    void on_trigger_enter(zl::Collider& other) override;
    // A throw marker met the rider: throws a pin unless the last throw is under 10 s old.
    void attack();
    static void describe(zl::Describe<naser>& d);
};

}  // namespace zulan
