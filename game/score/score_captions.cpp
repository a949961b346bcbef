/*
 * Turns the bike's x into a caption index each frame and passes it to show, which updates the card
 * and its words. When the ride is not running, or no stretch holds the bike, the index is -1 and
 * the card hides. An unchanged index ends show early, so the text is set only on a change.
 */
#include "game/score/score_captions.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "game/score/Losgame.hpp"
#include "game/score/gamemanager2.hpp"

namespace zulan {

// showing_ starts at -2, so this -1 counts as a change and hides the card.
void score_captions::start() {
    show(-1);
}

void score_captions::update() {
    zl::World& w = world();
    zl::GameObject* bike = w.find_with_tag("Player", false);
    auto* gm = w.find_first<gamemanager2>();
    auto* fall = w.find_first<Losgame>();
    const bool riding = bike && gm && !gm->ispused && !gm->won && !gm->rider_down && !gm->isads &&
                        !gm->empty_fule && !(fall && fall->isLosed);
    int pick = -1;
    if (riding) {
        const float x = bike->position().x;
        // The end is exclusive: with stretches 0 to 10 and 10 to 20, x = 10 picks the second.
        for (size_t i = 0; i < captions.size() && pick < 0; ++i)
            if (x >= captions[i].from && x < captions[i].to) pick = int(i);
    }
    show(pick);
}

void score_captions::show(int i) {
    if (i == showing_) return;
    showing_ = i;
    if (zl::Text* t = words.get()) t->set_text(i >= 0 ? captions[size_t(i)].text : "");
    if (zl::GameObject* c = card.get(); c && c->active_self() != (i >= 0)) c->set_active(i >= 0);
}

void score_captions::describe(zl::Describe<score_captions>& d) {
    d.field("captions", &score_captions::captions)
        .field("card", &score_captions::card)
        .field("words", &score_captions::words);
}

}  // namespace zulan
