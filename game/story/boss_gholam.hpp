#pragma once
// The race against gholam: a 3-second opening hold, then the race.
#include "game/story/opening_hold.hpp"

namespace zulan {

class boss_gholam : public opening_hold {
  public:
    void start() override;
    static void describe(zl::Describe<boss_gholam>& d);
};

}  // namespace zulan
