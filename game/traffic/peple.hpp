#pragma once
// A pedestrian on a pavement: a rider brushing past in the top lane calls a gangster or a shout.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"

namespace zulan {

class peple : public zl::Behaviour {
  public:
    float speed = 0;                // walking speed, units/s
    zl::TemplateRef gangester;      // the gangster this pedestrian calls
    std::vector<std::string> clip;  // shout clips: 3+ for "boy"/"oldman", 2+ for "girl"

    void fixed_update() override;                         // every physics step
    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    static void describe(zl::Describe<peple>& d);
};

}  // namespace zulan
