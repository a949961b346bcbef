#pragma once
// On the rider's brake animation state: holds the speed at 2 while the brake plays.
#include "engine/anim/state_behaviour.hpp"

namespace zulan {

class state_break : public zl::StateBehaviour {
  public:
    static constexpr float kBrakeSpeed = 2;  // rider speed while braking, units/s
    float speed = 0;  // rider speed saved on entering the brake state, units/s

    void on_state_enter(zl::Animator& a) override;   // brake state entered
    void on_state_update(zl::Animator& a) override;  // every frame in the brake state
    void on_state_exit(zl::Animator& a) override;    // brake state left
};

}  // namespace zulan
