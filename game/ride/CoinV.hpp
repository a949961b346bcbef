#pragma once
// A victory coin: pops up after its delay, flies to the panel's coin counter and is paid there,
// so the counter counts up as the coins land. A coin with a RectTransform is drawn on the panel
// and flies on it; a sprite coin flies to where the counter is seen in the world.
#include "engine/core/registry.hpp"

namespace zulan {

class CoinV : public zl::Behaviour {
  public:
    float Dealy = 0;                 // s before it pops up; set by the level manager per coin
    zl::Vec2 Scale_{1, 1};           // full size
    zl::Ref<zl::GameObject> target;  // the panel's coin counter text "txt_coinV"

    void on_enable() override;  // object shown
    static void describe(zl::Describe<CoinV>& d);

  private:
    // Grown back: sets off toward the counter.
    void fly();
    // At the counter: paid (by the level manager that made it, else by itself), then gone.
    void land();
};

}  // namespace zulan
