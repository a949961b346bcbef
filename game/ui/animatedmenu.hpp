#pragma once
// A menu button that pops in when shown (after its delay) and squeezes when pressed.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

class animatedmenu : public zl::Behaviour {
  public:
    float Dealy = 0;                 // s before the pop-in
    zl::Vec2 Scale_{1, 1};           // full size
    zl::Vec2 scaleDown{0.9f, 0.9f};  // pressed size
    void on_enable() override;
    void on_disable() override;
    // Pointer handlers of a button: pressed, released, clicked.
    void Ondown();
    void Onup();
    void OnClicked();
    static void describe(zl::Describe<animatedmenu>& d);

  private:
    zl::tween::Group tweens_;
};

}  // namespace zulan
