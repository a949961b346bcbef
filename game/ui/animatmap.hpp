#pragma once
// A level-map element that shrinks and grows again on curves the scene picks.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

class animatmap : public zl::Behaviour {
  public:
    zl::Ease inside = zl::Ease::Linear;   // curve of the shrink
    zl::Ease outside = zl::Ease::Linear;  // curve of the grow
    float Dealy = 0;                      // s
    float duration = 1;                   // s, of the shrink and of the grow
    zl::Vec2 Scale_{1, 1};
    void on_enable() override;
    void on_disable() override;
    static void describe(zl::Describe<animatmap>& d);

  private:
    zl::tween::Group tweens_;
};

}  // namespace zulan
