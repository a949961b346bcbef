#include "game/ui/repeatanimation.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

namespace tw = zl::tween;

void repeatanimation::on_enable() {
    tweens_.kill_all();
    // Swings down to nothing and back to the size it had, every 2 s.
    tweens_.add(tw::scale(object(), {0, 0}, 2).ease(zl::Ease::Punch).repeat_forever());
}

void repeatanimation::on_disable() {
    tweens_.kill_all();
    tweens_.add(tw::scale(object(), Scale_, 0.25f));
}

void repeatanimation::describe(zl::Describe<repeatanimation>& d) {
    d.field("Scale_", &repeatanimation::Scale_);
}

}  // namespace zulan
