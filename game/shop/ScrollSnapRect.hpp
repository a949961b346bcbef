#pragma once
// The garage's page-snap scroller: opens on the saved ride with its page icon marked, hides the
// step buttons at the garage's first and last page (from the start on), and plays the garage click
// on every step. The garage reads its current page.
#include "game/ui/sliderPanels.hpp"

namespace zulan {

class ScrollSnapRect : public sliderPanels {
  public:
    // The garage's last page.
    static constexpr int kLastPage = 6;

    void start() override;
    void NextScreen() override;
    void PreviousScreen() override;

    static void describe(zl::Describe<ScrollSnapRect>& d);

  protected:
    int first_page() override;
    void flick(bool next) override;

  private:
    void play_click();
};

}  // namespace zulan
