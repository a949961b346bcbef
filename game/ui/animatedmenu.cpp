#include "game/ui/animatedmenu.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

namespace tw = zl::tween;

// A show or hide ends this behaviour's own earlier tweens first, so a delayed grow left from an
// earlier show cannot pop the element in ahead of time.
void animatedmenu::on_enable() {
    tweens_.kill_all();
    tweens_.add(tw::scale(object(), {0, 0}, 0));
    tweens_.add(tw::scale(object(), Scale_, 1).delay(Dealy).ease(zl::Ease::OutElastic));
}

void animatedmenu::on_disable() {
    tweens_.kill_all();
    tweens_.add(tw::scale(object(), {0, 0}, 0));
}

void animatedmenu::Ondown() {
    tweens_.add(tw::scale(object(), scaleDown, 0.5f).ease(zl::Ease::OutElastic));
}

void animatedmenu::Onup() {
    tweens_.add(tw::scale(object(), Scale_, 0.5f).ease(zl::Ease::OutElastic));
}

void animatedmenu::OnClicked() {
    // A squeeze towards nothing that settles back at the size it started from.
    tweens_.add(tw::scale(object(), {0, 0}, 1).ease(zl::Ease::Punch));
}

void animatedmenu::describe(zl::Describe<animatedmenu>& d) {
    d.field("Dealy", &animatedmenu::Dealy)
        .field("Scale_", &animatedmenu::Scale_)
        .field("scaleDown", &animatedmenu::scaleDown)
        .handler("Ondown", &animatedmenu::Ondown)
        .handler("Onup", &animatedmenu::Onup)
        .handler("OnClicked", &animatedmenu::OnClicked);
}

}  // namespace zulan
