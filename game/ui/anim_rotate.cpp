/*
 * Snaps the element to kAwayDeg on enable, then swings it to Elure_z over one second once Dealy
 * has passed.
 */
#include "game/ui/anim_rotate.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

namespace tw = zl::tween;

// The angle it waits at before swinging in, degrees.
constexpr float kAwayDeg = 90;

void anim_rotate::on_enable() {
    tweens_.kill_all();
    tweens_.add(tw::rotate_z(object(), kAwayDeg, 0));
    tweens_.add(tw::rotate_z(object(), Elure_z, 1).delay(Dealy).ease(zl::Ease::OutElastic));
}

// Killing the group first stops a swing still waiting on its delay from turning the hidden
// element.
void anim_rotate::on_disable() {
    tweens_.kill_all();
    tweens_.add(tw::rotate_z(object(), kAwayDeg, 0));
}

void anim_rotate::describe(zl::Describe<anim_rotate>& d) {
    d.field("Dealy", &anim_rotate::Dealy).field("Elure_z", &anim_rotate::Elure_z);
}

}  // namespace zulan
