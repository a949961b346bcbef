#pragma once
// A homing attacker: flies straight at the rider and, if the rider is still in the lane it locked
// on to, clings to it and stuns it for 3 s; a rider who changed lanes makes it miss and vanish.
#include "engine/anim/animator.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

namespace zulan {

class chock : public zl::Behaviour {
  public:
    zl::Ref<zl::Animator> anim;      // its own state machine
    zl::Ref<zl::GameObject> player;  // the rider's object, tag "Player"
    float speed = 0;                 // homing speed, units/s
    bool isattack = false;           // it has struck

    void start() override;
    void update() override;
    // 3 s after the strike: the rider rides again and the attacker goes.
    zl::Routine destroobject();
    static void describe(zl::Describe<chock>& d);

  private:
    void strike(zl::GameObject& rider);
};

}  // namespace zulan
