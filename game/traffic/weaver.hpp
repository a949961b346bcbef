#pragma once
// A motorbike that weaves: it rides weave_sec in its lane, then weave_sec in the neighbouring
// traffic lane, and so on, so it is a danger to both lanes for as long as it is on the road. It
// waits with a change while the rider rides beside it in the lane it would cut into.
#include "engine/core/registry.hpp"

namespace zulan {

class weaver : public zl::Behaviour {
  public:
    float weave_sec = 1.4f;  // time in each lane, s
    int home = -1;           // spawner lane it started in (1..3), set on its first frame
    int other = -1;          // the neighbouring lane it weaves into

    void update() override;  // every frame
    static void describe(zl::Describe<weaver>& d);

  private:
    float since_ = 0;  // s in the lane it is in
};

}  // namespace zulan
