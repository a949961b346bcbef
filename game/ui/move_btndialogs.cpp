/*
 * Slides the object to up and, counting delay from the same moment, to down; a delay shorter than
 * duretion makes the two moves overlap.
 */
#include "game/ui/move_btndialogs.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

namespace tw = zl::tween;

void move_btndialogs::on_enable() {
    tweens_.kill_all();
    tweens_.add(tw::anchored_y(object(), up, duretion).ease(inType));
    tweens_.add(tw::anchored_y(object(), down, duretion).delay(delay).ease(outType));
}

// The pending move to down is dropped first, so the object ends at up.
void move_btndialogs::on_disable() {
    tweens_.kill_all();
    tweens_.add(tw::anchored_y(object(), up, duretion).ease(inType));
}

void move_btndialogs::describe(zl::Describe<move_btndialogs>& d) {
    d.field("inType", &move_btndialogs::inType)
        .field("outType", &move_btndialogs::outType)
        .field("up", &move_btndialogs::up)
        .field("down", &move_btndialogs::down)
        .field("duretion", &move_btndialogs::duretion)
        .field("delay", &move_btndialogs::delay);
}

}  // namespace zulan
