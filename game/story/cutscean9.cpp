/*
 * When the lines run out, hides the next button and shows the cinematic; either reference may be
 * empty.
 */
#include "game/story/cutscean9.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

void cutscean9::lines_done() {
    if (zl::GameObject* b = btn_next.get()) b->set_active(false);
    if (zl::GameObject* c = cinmatic.get()) c->set_active(true);
}

void cutscean9::describe(zl::Describe<cutscean9>& d) {
    describe_lines(d);
    d.field("cinmatic", &cutscean9::cinmatic).field("btn_next", &cutscean9::btn_next);
}

}  // namespace zulan
