#pragma once
// A victory coin: pops up after its delay, adds a coin and flies to the panel's coin counter.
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
    // Grown back: counts the coin, shows the balance and sets off toward the counter.
    void fly();
};

}  // namespace zulan
