#pragma once
// A breakable box: the bike hitting it breaks it with an effect and "explotion".
#include "engine/core/registry.hpp"

namespace zulan {

class box : public zl::Behaviour {
  public:
    zl::TemplateRef effect;  // break effect, removed after 0.5 s
    void on_collision_enter(const zl::Collision& c) override;
    static void describe(zl::Describe<box>& d);
};

}  // namespace zulan
