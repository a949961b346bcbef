#pragma once
// A panel that shrinks away elastically and springs back to full size after its delay.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

class animated_panelchoose : public zl::Behaviour {
  public:
    float Dealy = 0;  // s
    zl::Vec2 Scale_{1, 1};
    void on_enable() override;
    void on_disable() override;
    static void describe(zl::Describe<animated_panelchoose>& d);

  private:
    zl::tween::Group tweens_;
};

}  // namespace zulan
