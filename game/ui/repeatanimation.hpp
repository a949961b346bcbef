#pragma once
// An element that pulses to nothing and back every two seconds while shown.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

class repeatanimation : public zl::Behaviour {
  public:
    zl::Vec2 Scale_{1, 1};  // size it returns to when hidden
    void on_enable() override;
    void on_disable() override;
    static void describe(zl::Describe<repeatanimation>& d);

  private:
    zl::tween::Group tweens_;
};

}  // namespace zulan
