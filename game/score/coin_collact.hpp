#pragma once
// A score-level coin: the bike touching it adds one saved coin at once, then it flies to the HUD
// coin icon "coin_BG", shakes it on arrival and is gone.
#include "engine/core/registry.hpp"

namespace zulan {

class coin_collact : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> target;  // the HUD coin icon
    float speedmove = 40;            // fly speed, units/s
    bool canmove = false;            // collected, flying

    static constexpr float kArriveDistance = 0.5f;

    void start() override;
    void update() override;
    void on_trigger_enter(zl::Collider& other) override;
    static void describe(zl::Describe<coin_collact>& d);

  private:
    // Where the icon is seen, in world units (a UI icon is mapped through the camera).
    zl::Vec2 target_position();
};

}  // namespace zulan
