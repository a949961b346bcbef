#pragma once
// A fixed obstacle that takes a pavement sorting layer when it stands beside the road.
#include "engine/core/registry.hpp"

namespace zulan {

class obstacls : public zl::Behaviour {
  public:
    void start() override;  // before the first frame
    static void describe(zl::Describe<obstacls>& d);
};

}  // namespace zulan
