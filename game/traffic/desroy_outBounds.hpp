#pragma once
// Removes objects that left the play area, except those tagged "Enemy".
#include "engine/core/registry.hpp"

namespace zulan {

class desroy_outBounds : public zl::Behaviour {
  public:
    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    static void describe(zl::Describe<desroy_outBounds>& d);
};

}  // namespace zulan
