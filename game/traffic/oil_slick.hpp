#pragma once
// Oil on the road: a rider who rides into it in its lane is thrown one lane sideways (towards the
// middle of the road), where whatever drives there is met at once. It throws once.
#include "engine/core/registry.hpp"

namespace zulan {

class oil_slick : public zl::Behaviour {
  public:
    bool spent = false;  // has thrown the rider

    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    static void describe(zl::Describe<oil_slick>& d);
};

}  // namespace zulan
