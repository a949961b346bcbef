#pragma once
// A trigger on the rider's body: touching the ground means the rider fell. It plays "akh",
// opens the continue offer and latches for the rest of the run.
#include "engine/core/registry.hpp"

namespace zulan {

class Losgame : public zl::Behaviour {
  public:
    bool isLosed = false;
    void on_trigger_enter(zl::Collider& other) override;
    static void describe(zl::Describe<Losgame>& d);
};

}  // namespace zulan
