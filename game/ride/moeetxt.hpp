#pragma once
// The near-miss text: pops in, rises and fades each time it is shown, then hides itself.
#include "engine/core/registry.hpp"

namespace zulan {

class moeetxt : public zl::Behaviour {
  public:
    void on_enable() override;  // object shown
    static void describe(zl::Describe<moeetxt>& d);
};

}  // namespace zulan
