#pragma once
// A truck that clears its way: removes whatever its trigger meets.
#include "engine/core/registry.hpp"

namespace zulan {

class kamion : public zl::Behaviour {
  public:
    zl::TemplateRef effect_;  // effect made where it smashes an obstacle

    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    static void describe(zl::Describe<kamion>& d);
};

}  // namespace zulan
