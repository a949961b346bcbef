#pragma once
// On each bike wheel: a puff of dust behind it when it lands on the ground.
#include "engine/core/registry.hpp"

namespace zulan {

class wheel_effect : public zl::Behaviour {
  public:
    zl::TemplateRef effect;  // dust, removed after 0.7 s
    void on_collision_enter(const zl::Collision& c) override;
    static void describe(zl::Describe<wheel_effect>& d);
};

}  // namespace zulan
