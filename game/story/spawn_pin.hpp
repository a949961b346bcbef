#pragma once
// A throw marker on the road: when the rider rides through it, the scene's naser throws.
#include "engine/core/registry.hpp"

namespace zulan {

class spawn_pin : public zl::Behaviour {
  public:
    void on_trigger_enter(zl::Collider& other) override;
    static void describe(zl::Describe<spawn_pin>& d);
};

}  // namespace zulan
