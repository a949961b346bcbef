#pragma once
// Ends a cinematic: the moment its object becomes active (or nextscean is called, from a button
// or an animation event) the next scene of the chain loads at once, without a loading panel.
#include "engine/core/registry.hpp"

namespace zulan {

class nextscean_cinamtic : public zl::Behaviour {
  public:
    void start() override;
    void next_scean();
    void nextscean();

    static void describe(zl::Describe<nextscean_cinamtic>& d);
};

}  // namespace zulan
