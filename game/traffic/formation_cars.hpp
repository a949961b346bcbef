#pragma once
// Vehicles a designer placed together (a convoy, two cars level with a gap beside them): they
// wait off the road and join the traffic when the rider comes within wake_ahead units of the
// marker, each `offsets[i]` units ahead of it in spawner lane `lanes[i]` (1..3), so the group
// keeps its shape until the rider meets it.
#include <vector>

#include "engine/core/registry.hpp"

namespace zulan {

class formation_cars : public zl::Behaviour {
  public:
    std::vector<zl::TemplateRef> cars;  // one template per vehicle
    std::vector<int> lanes;             // spawner lane of each (1 the farthest traffic lane)
    std::vector<float> offsets;         // units ahead of the marker
    float wake_ahead = 45;              // the rider this near starts them, units
    bool woken = false;

    void update() override;  // every frame
    static void describe(zl::Describe<formation_cars>& d);
};

}  // namespace zulan
