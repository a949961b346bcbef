#pragma once
// A water area: whatever of the bike enters it splashes where it went in.
#include "engine/core/registry.hpp"

namespace zulan {

class water : public zl::Behaviour {
  public:
    zl::TemplateRef effect;  // splash, removed after 0.5 s
    void on_trigger_enter(zl::Collider& other) override;
    static void describe(zl::Describe<water>& d);
};

}  // namespace zulan
