#pragma once
// Loose gravel across a lane: a rider in its lane is slowed to `slow` of its starting speed while
// on it (a wheelie gains nothing there) and gets its starting speed back as it leaves; faster
// traffic from behind then catches it up.
#include "engine/core/registry.hpp"

namespace zulan {

class gravel_patch : public zl::Behaviour {
  public:
    float slow = 0.55f;  // share of the rider's starting speed kept on the gravel

    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    void on_trigger_exit(zl::Collider& other) override;   // a trigger contact ends
    static void describe(zl::Describe<gravel_patch>& d);

  private:
    bool holding_ = false;  // the rider is on it and slowed
};

}  // namespace zulan
