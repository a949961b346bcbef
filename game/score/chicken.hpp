#pragma once
// A chicken on the track: the bike hitting it sends it off in a puff of feathers (no sound).
#include "engine/core/registry.hpp"

namespace zulan {

class chicken : public zl::Behaviour {
  public:
    zl::TemplateRef effect;  // feathers, removed after 0.5 s
    void on_collision_enter(const zl::Collision& c) override;
    static void describe(zl::Describe<chicken>& d);
};

}  // namespace zulan
