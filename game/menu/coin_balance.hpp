#pragma once
// The coin balance shown on a screen outside the ride (the menu): the saved "coin" in Persian
// digits on the Text of its own object, brought up to date on the frame the balance changes (a
// wheel prize, the daily reward, a gift), so a reward is seen as it is paid.
#include "engine/core/registry.hpp"

namespace zulan {

class coin_balance : public zl::Behaviour {
  public:
    void start() override;
    void update() override;
    // The balance now shown, -1 before the first show.
    int shown() const { return shown_; }
    static void describe(zl::Describe<coin_balance>& d);

  private:
    void refresh();
    int shown_ = -1;
};

}  // namespace zulan
