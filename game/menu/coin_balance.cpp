/*
 * Polls the saved coin count every frame and rewrites the object's text only when the number
 * differs from the one last shown.
 */
#include "game/menu/coin_balance.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

void coin_balance::start() {
    refresh();
}

void coin_balance::update() {
    refresh();
}

void coin_balance::refresh() {
    zl::World& w = world();
    // Without a store nothing is marked as shown, so a later frame tries again.
    if (!w.has_store()) return;
    const int coin = w.store().get_int("coin");
    if (coin == shown_) return;
    shown_ = coin;
    if (auto* t = object().get<zl::Text>()) t->set_text(zl::fa_number(coin));
}

void coin_balance::describe(zl::Describe<coin_balance>&) {}

}  // namespace zulan
