#pragma once
// A traffic car: drives right at its lane's speed and dodges into a neighbouring lane on contact.
#include <string>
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
    float pace = 1;            // share of the lane's speed this vehicle keeps (a bus 0.75)
    int index_Pos = 0;         // lane index into the spawner's points
    zl::Ref<spawnObjects> SP;  // the scene's spawner

    void update() override;                               // every frame
    void fixed_update() override;                         // every physics step
    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    // set-up once the spawner has set index_Pos and the lane container
    void insialize();
    // Moves into lane `lane` of the spawner (1..3; its layer is lane + 1) and glides there.
    void take_lane(int lane);
    // The lane's speed times pace, units/s.
    float lane_speed() const;
    static void describe(zl::Describe<car>& d);

    // --- lane handling shared with the police car in traffic (vvv) ---
    // Puts the object (and its own colliders) into the physics layer of that name; an unknown
    // name leaves the layer as it is.
    static void set_physics_layer(zl::GameObject& o, const std::string& name);
    // For each direct child, paints every sprite in it and below it into the sorting layer;
    // returns the last child's sprites.
    static std::vector<zl::Ref<zl::SpriteRenderer>> paint_children(zl::GameObject& o,
                                                                   const std::string& layer);
    // Glides the height towards the lane's spawn point at the lane-change speed, depth 0.
    static void glide_to_lane(zl::GameObject& o, spawnObjects* sp, int lane, float dt);
    // Contact with a car or an obstacle in the same lane: moves to the neighbouring lane by
    // the lane rule. True if the lane changed.
    static bool dodge(zl::GameObject& self, zl::GameObject& other, int& lane,
                      std::vector<zl::Ref<zl::SpriteRenderer>>& sprites);
};

}  // namespace zulan
