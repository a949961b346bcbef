/*
 * Draws one board from the rows PlayfabManager has stored, without any network call. Each show
 * destroys the old rows, spawns new ones from the template, places them in a grid and sets the
 * title and value header. The player's own row is found by comparing ids with
 * PlayfabManager::PlayerId.
 */
#include "game/online/ScoreList.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/text/digits.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/online/Entry.hpp"
#include "game/online/PlayfabManager.hpp"

namespace zulan {

std::string ScoreList::value_text(int stat_value, Values values) {
    if (values == Values::Points) return zl::fa_number(stat_value);
    // Minus milliseconds; a positive value (posted by hand) reads as no time at all.
    const int64_t ms = stat_value < 0 ? -int64_t(stat_value) : 0;
    // Rounds to hundredths: -83457 gives (83457 + 5) / 10 = 8346, shown as 83.46. Widening before
    // the negation matters for the smallest int, whose negative doesn't fit in an int.
    return zl::fa_decimal((ms + 5) / 10, 2);
}

void ScoreList::ShowLeaderboard(const std::string& boardName, const std::string& boardTitle,
                                const std::string& valueName, Values values) {
    for (auto& child : object().children()) world().destroy(*child);
    const auto& rows = PlayfabManager::GetLeaderboard(boardName);
    int shown = 0;
    for (const auto& e : rows) {
        if (shown++ == PlayfabManager::MaxLeaderboardEntries) break;
        // Without the empty test, a player who isn't signed in would own every row that came
        // without an id.
        const bool own =
            !PlayfabManager::PlayerId.empty() && e.PlayFabId == PlayfabManager::PlayerId;
        add_row({std::to_string(e.Position + 1), e.DisplayName ? *e.DisplayName : e.PlayFabId,
                 value_text(e.StatValue, values), own},
                shown - 1);
    }
    // A board that failed to load has no stored rows either, so it shows this text too.
    if (rows.empty()) add_row({"", emptyText, ""}, 0);  // in the wide player column
    if (auto* t = titlePanelText.get()) t->set_text(boardTitle);
    if (auto* t = headerPanelText.get()) t->set_text(valueName);
}

void ScoreList::add_row(const EntryModel& model, int index) {
    zl::GameObject* row = world().spawn(entryTemplate, &object());
    if (!row) return;
    int column = columnRows > 0 ? index / columnRows : 0;
    int line = columnRows > 0 ? index % columnRows : index;
    if (auto* rt = row->get<zl::RectTransform>()) {
        rt->anchored_position.x -= float(column) * columnSpacing;
        rt->anchored_position.y -= float(line) * rowSpacing;
    }
    if (auto* entry = row->get<Entry>())
        entry->Set(model);
    else
        zl::log::content_warning("Entry on the row template", entryTemplate.name);
}

void ScoreList::describe(zl::Describe<ScoreList>& d) {
    d.field("entryTemplate", &ScoreList::entryTemplate)
        .field("titlePanelText", &ScoreList::titlePanelText)
        .field("headerPanelText", &ScoreList::headerPanelText)
        .field("rowSpacing", &ScoreList::rowSpacing)
        .field("columnRows", &ScoreList::columnRows)
        .field("columnSpacing", &ScoreList::columnSpacing)
        .field("emptyText", &ScoreList::emptyText);
}

}  // namespace zulan
