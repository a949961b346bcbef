#include "game/ui/animated_panelchoose.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

namespace tw = zl::tween;

void animated_panelchoose::on_enable() {
    tweens_.kill_all();
    tweens_.add(tw::scale(object(), {0, 0}, 1).ease(zl::Ease::InElastic));
    // Takes over from the shrink when its delay ends, growing from the size reached by then.
    tweens_.add(tw::scale(object(), Scale_, 1).delay(Dealy).ease(zl::Ease::OutElastic));
}

void animated_panelchoose::on_disable() {
    tweens_.kill_all();
    tweens_.add(tw::scale(object(), {0, 0}, 1).ease(zl::Ease::InElastic));
}

void animated_panelchoose::describe(zl::Describe<animated_panelchoose>& d) {
    d.field("Dealy", &animated_panelchoose::Dealy).field("Scale_", &animated_panelchoose::Scale_);
}

}  // namespace zulan
