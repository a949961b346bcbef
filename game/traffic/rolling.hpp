#pragma once
// A road thing that rolls against the traffic (a loose tyre): it moves left at `speed` and turns
// its sprite as it goes, so it closes on the rider faster than a standing obstacle.
#include "engine/core/registry.hpp"

namespace zulan {

class rolling : public zl::Behaviour {
  public:
    float speed = 4;       // units/s towards the rider
    float radius = 0.35f;  // of the turning wheel, units

    void fixed_update() override;  // every physics step
    static void describe(zl::Describe<rolling>& d);
};

}  // namespace zulan
