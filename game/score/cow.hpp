#pragma once
// A cow beside the track: it moos (its own audio source) when the bike passes through it.
#include "engine/core/registry.hpp"

namespace zulan {

class cow : public zl::Behaviour {
  public:
    void on_trigger_enter(zl::Collider& other) override;
    static void describe(zl::Describe<cow>& d);
};

}  // namespace zulan
