#include "game/ui/anim_rotatefull.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

namespace tw = zl::tween;

// The angle every swing starts from, degrees.
constexpr float kAwayDeg = 90;

void anim_rotatefull::on_enable() {
    tweens_.kill_all();
    tweens_.add(tw::rotate_z(object(), kAwayDeg, 0));
    // Each 5 s swing starts again from the quarter turn.
    tweens_.add(tw::rotate_z(object(), Elure_z, 5)
                    .delay(Dealy)
                    .ease(zl::Ease::OutElastic)
                    .repeat_forever());
    tweens_.add(tw::scale(object(), Scale_, 2).ease(zl::Ease::Punch).repeat_forever());
}

void anim_rotatefull::on_disable() {
    tweens_.kill_all();  // the repeating swing and pulse
    tweens_.add(tw::scale(object(), Scale_1, 0));
    tweens_.add(tw::rotate_z(object(), kAwayDeg, 0));
}

void anim_rotatefull::describe(zl::Describe<anim_rotatefull>& d) {
    d.field("Dealy", &anim_rotatefull::Dealy)
        .field("Elure_z", &anim_rotatefull::Elure_z)
        .field("Scale_", &anim_rotatefull::Scale_)
        .field("Scale_1", &anim_rotatefull::Scale_1);
}

}  // namespace zulan
