/*
 * Queues a shrink and a delayed grow together on enable; with Dealy 0.5 and duration 1, the grow
 * starts halfway through the shrink.
 */
#include "game/ui/animatmap.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

namespace tw = zl::tween;

void animatmap::on_enable() {
    tweens_.kill_all();
    tweens_.add(tw::scale(object(), {0, 0}, duration).ease(inside));
    tweens_.add(tw::scale(object(), Scale_, duration).delay(Dealy).ease(outside));
}

// Drops a grow still waiting on Dealy, which would otherwise undo this shrink.
void animatmap::on_disable() {
    tweens_.kill_all();
    tweens_.add(tw::scale(object(), {0, 0}, duration).ease(inside));
}

void animatmap::describe(zl::Describe<animatmap>& d) {
    d.field("inside", &animatmap::inside)
        .field("outside", &animatmap::outside)
        .field("Dealy", &animatmap::Dealy)
        .field("duration", &animatmap::duration)
        .field("Scale_", &animatmap::Scale_);
}

}  // namespace zulan
