#pragma once
// A road coin: taken by the rider in its lane, adds a coin and flies to the display's coin icon.
#include "engine/core/registry.hpp"

namespace zulan {

class coin_collostion : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> target;  // the display's coin icon "coin_BG"
    zl::TemplateRef effect_coin;     // sparkle made at the end of the flight
    bool canmove = false;            // collected and flying

    void start() override;                                // before the first frame
    void update() override;                               // every frame
    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    static void describe(zl::Describe<coin_collostion>& d);
};

}  // namespace zulan
