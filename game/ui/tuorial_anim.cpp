/*
 * Plays a hint's entrance as two tweens queued together at start: the object moves to its anchored
 * height, and its first child scales to Scale_.
 */
#include "game/ui/tuorial_anim.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"

namespace zulan {

namespace tw = zl::tween;

// Anchored height of the hint's place, canvas pixels.
constexpr float kPlaceY = 274;

void tuorial_anim::start() {
    tweens_.add(tw::anchored_y(object(), kPlaceY, 0.25f).delay(0.3f).ease(zl::Ease::OutCubic));
    zl::GameObject* first = object().child(0);
    if (!first) {
        zl::log::error("tuorial_anim on \"{}\": no child element to pop up", object().path());
        return;
    }
    // The pop begins at 0.5 s, just before the move ends at 0.3 + 0.25 = 0.55 s, so the two
    // overlap slightly.
    tweens_.add(tw::scale(*first, Scale_, 0.25f).delay(0.5f).ease(zl::Ease::OutSine));
}

void tuorial_anim::describe(zl::Describe<tuorial_anim>& d) {
    d.field("Scale_", &tuorial_anim::Scale_);
}

}  // namespace zulan
