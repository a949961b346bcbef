#pragma once
// The rows of one leaderboard, rebuilt from the row template for every show: one row per stored
// entry (at most the number asked for; the player's own highlighted), or a single row saying
// the board is empty.
#include <string>

#include "engine/core/fields.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"
#include "game/online/EntryModel.hpp"

namespace zulan {

class ScoreList : public zl::Behaviour {
  public:
    zl::TemplateRef entryTemplate;  // the row, with an Entry
    zl::Ref<zl::Text> titlePanelText, headerPanelText;
    // Where row k goes: the template's place moved down k * rowSpacing (canvas units), in
    // columns of columnRows rows (0: one column) columnSpacing apart, first column on the right.
    float rowSpacing = 0;
    int columnRows = 0;
    float columnSpacing = 0;
    // The single row of a board with no entries (the screen is Persian).
    std::string emptyText = "هنوز کسی در این جدول نیست";

    // How a board's values read: points as they are, or a best-time board's minus
    // milliseconds as positive seconds with two decimals.
    enum class Values { Points, Time };
    void ShowLeaderboard(const std::string& boardName, const std::string& boardTitle,
                         const std::string& valueName, Values values = Values::Points);
    // One value as its row shows it (Persian digits).
    static std::string value_text(int stat_value, Values values);
    static void describe(zl::Describe<ScoreList>& d);

  private:
    void add_row(const EntryModel& model, int index);
};

}  // namespace zulan
