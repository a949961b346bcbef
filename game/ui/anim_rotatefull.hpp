#pragma once
// An element that keeps swinging from a quarter turn and pulsing while it is shown.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

class anim_rotatefull : public zl::Behaviour {
  public:
    float Dealy = 0;         // s
    float Elure_z = 0;       // degrees
    zl::Vec2 Scale_{1, 1};   // size the pulse swings to
    zl::Vec2 Scale_1{1, 1};  // rest size
    void on_enable() override;
    void on_disable() override;
    static void describe(zl::Describe<anim_rotatefull>& d);

  private:
    zl::tween::Group tweens_;
};

}  // namespace zulan
