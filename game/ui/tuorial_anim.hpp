#pragma once
// A tutorial hint that slides into place once, then pops up its first child.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

class tuorial_anim : public zl::Behaviour {
  public:
    zl::Vec2 Scale_{1, 1};  // size of the first child when it pops up
    void start() override;
    static void describe(zl::Describe<tuorial_anim>& d);

  private:
    zl::tween::Group tweens_;
};

}  // namespace zulan
