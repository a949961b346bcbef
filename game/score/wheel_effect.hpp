#pragma once
// On each bike wheel: a puff of dust behind it when it lands on the ground.
#include "engine/core/registry.hpp"

namespace zulan {

class wheel_effect : public zl::Behaviour {
  public:
    zl::TemplateRef effect;  // dust, removed after 0.7 s
    // Where the dust rises from the wheel's centre: behind it, down where the tyre meets the
    // ground (the wheel's radius is 0.3).
    static constexpr float kDustBack = 0.35f, kDustDown = 0.2f;
    void on_collision_enter(const zl::Collision& c) override;
    static void describe(zl::Describe<wheel_effect>& d);
};

}  // namespace zulan
