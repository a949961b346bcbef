#pragma once
// The race against naser: a 3-second opening hold, then the race.
#include "game/story/opening_hold.hpp"

namespace zulan {

class lvl5 : public opening_hold {
  public:
    void start() override;
    static void describe(zl::Describe<lvl5>& d);
};

}  // namespace zulan
