#pragma once
// One leaderboard row: fills its three texts from a model (numbers in Persian digits), then
// hides the right-to-left text of `txtarabic` and shows it again half a second later, so it is
// laid out again with the row's final content. The player's own row is highlighted.
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"
#include "game/online/EntryModel.hpp"

namespace zulan {

class Entry : public zl::Behaviour {
  public:
    zl::Ref<zl::Text> rank, player, value;
    zl::Ref<zl::GameObject> txtarabic;
    // The row's backing (the Image on its own object) takes this colour on the player's own row
    // and stays see-through on the others.
    zl::Color own_color{1.0f, 0.76f, 0.2f, 0.6f};

    void Set(const EntryModel& model);
    static void describe(zl::Describe<Entry>& d);

  private:
    zl::Routine show_arabic_later();
};

}  // namespace zulan
