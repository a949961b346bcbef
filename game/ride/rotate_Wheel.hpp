#pragma once
// Spins a wheel sprite clockwise, 20 degrees per frame.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

namespace zulan {

class rotate_Wheel : public zl::Behaviour {
  public:
    void start() override;  // before the first frame
    // one frame, -20 degrees, and again
    zl::Routine Rotate();
    static void describe(zl::Describe<rotate_Wheel>& d);
};

}  // namespace zulan
