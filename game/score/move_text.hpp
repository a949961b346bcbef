#pragma once
// A floating UI text: each time its object is switched on it fades in, rises to 147 on its
// canvas, fades out and switches its object off again, dropping back to 0 for the next time.
#include "engine/core/registry.hpp"

namespace zulan {

class move_text : public zl::Behaviour {
  public:
    static constexpr float kTopY = 147;  // canvas pixels, anchored y at the top of the rise

    void on_enable() override;
    // The rise is done: fade out, then disbles.
    void onfade();
    // The fade is done: drop back to 0 and switch the object off.
    void disbles();
    static void describe(zl::Describe<move_text>& d);
};

}  // namespace zulan
