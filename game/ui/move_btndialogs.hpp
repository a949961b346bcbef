#pragma once
// Dialog buttons that slide to one height and, after a delay, to another, on chosen curves.
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

class move_btndialogs : public zl::Behaviour {
  public:
    zl::Ease inType = zl::Ease::Linear;   // curve of the move to up
    zl::Ease outType = zl::Ease::Linear;  // curve of the move to down
    float up = 0;                         // anchored y, canvas pixels
    float down = 0;                       // anchored y, canvas pixels
    float duretion = 1;                   // s, of each move
    float delay = 0;                      // s before the move down
    void on_enable() override;
    void on_disable() override;
    static void describe(zl::Describe<move_btndialogs>& d);

  private:
    zl::tween::Group tweens_;
};

}  // namespace zulan
