#pragma once
// An element that swings in from a quarter turn to its resting angle when shown.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

class anim_rotate : public zl::Behaviour {
  public:
    float Dealy = 0;    // s
    float Elure_z = 0;  // degrees: the angle it settles at
    void on_enable() override;
    void on_disable() override;
    static void describe(zl::Describe<anim_rotate>& d);

  private:
    zl::tween::Group tweens_;
};

}  // namespace zulan
