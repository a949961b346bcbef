/*
 * Fills a leaderboard row from its model, skipping text references that are empty. Rank and value
 * pass through put for Persian digits, while the player's name is set as it is, so digits in it
 * stay unchanged.
 */
#include "game/online/Entry.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/text/digits.hpp"

namespace zulan {

namespace {
void put(const zl::Ref<zl::Text>& t, const std::string& s) {
    if (auto* text = t.get()) text->set_text(zl::persian_digits(s));
}
}  // namespace

void Entry::Set(const EntryModel& model) {
    put(rank, model.Rank);
    if (auto* text = player.get()) text->set_text(model.Player);
    put(value, model.Value);
    // Other rows are set to alpha 0 explicitly, so a row filled again loses an earlier highlight.
    if (auto* back = object().get<zl::Image>())
        back->color = model.Own ? own_color : zl::Color{1, 1, 1, 0};
    if (auto* o = txtarabic.get()) {
        if (auto* t = o->get<zl::Text>()) t->set_enabled(false);
        start_routine(show_arabic_later(), "show_arabic_later");
    }
}

zl::Routine Entry::show_arabic_later() {
    co_await zl::wait(0.5);
    // The reference is looked up again because the object may have gone during the wait.
    if (auto* o = txtarabic.get())
        if (auto* t = o->get<zl::Text>()) t->set_enabled(true);
}

void Entry::describe(zl::Describe<Entry>& d) {
    d.field("rank", &Entry::rank)
        .field("player", &Entry::player)
        .field("value", &Entry::value)
        .field("txtarabic", &Entry::txtarabic)
        .field("own_color", &Entry::own_color);
}

}  // namespace zulan
