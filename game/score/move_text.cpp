#include "game/score/move_text.hpp"

#include "engine/core/game_object.hpp"
#include "engine/tween/tween.hpp"

namespace zulan {

namespace tw = zl::tween;

// Every step starts tweens on the text's own object: a later tween of the same property takes
// over from an earlier one, so switching the text on again mid-way starts the sequence afresh
// and the old sequence's completions never come.
void move_text::on_enable() {
    zl::GameObject& o = object();
    tw::alpha(o, 1, 0.1f);
    tw::anchored_y(o, 0, 0.1f).ease(zl::Ease::InQuad);
    auto self = ref<move_text>();
    tw::anchored_y(o, kTopY, 0.6f).ease(zl::Ease::OutQuad).on_complete([self] {
        if (auto* s = self.get()) s->onfade();
    });
}

void move_text::onfade() {
    auto self = ref<move_text>();
    tw::alpha(object(), 0, 0.5f).on_complete([self] {
        if (auto* s = self.get()) s->disbles();
    });
}

void move_text::disbles() {
    // The drop runs on while the object is hidden.
    tw::anchored_y(object(), 0, 0.1f).ease(zl::Ease::InQuad);
    object().set_active(false);
}

void move_text::describe(zl::Describe<move_text>& d) {
    d.handler("onfade", &move_text::onfade).handler("disbles", &move_text::disbles);
}

}  // namespace zulan
