#pragma once
// A panel that slides up out of view and drops back into place after its delay.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

class movepanels : public zl::Behaviour {
  public:
    float Dealy = 0;  // s
    void on_enable() override;
    void on_disable() override;
    static void describe(zl::Describe<movepanels>& d);

  private:
    zl::tween::Group tweens_;
};

}  // namespace zulan
