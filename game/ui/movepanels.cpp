#include "game/ui/movepanels.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

namespace tw = zl::tween;

// Anchored heights, canvas pixels: out of the way above, and the panel's place.
constexpr float kAwayY = 51;
constexpr float kPlaceY = -37;

void movepanels::on_enable() {
    tweens_.kill_all();
    tweens_.add(tw::anchored_y(object(), kAwayY, 1).ease(zl::Ease::InElastic));
    tweens_.add(tw::anchored_y(object(), kPlaceY, 1).delay(Dealy).ease(zl::Ease::OutElastic));
}

void movepanels::on_disable() {
    tweens_.kill_all();
    tweens_.add(tw::anchored_y(object(), kAwayY, 1).ease(zl::Ease::InElastic));
}

void movepanels::describe(zl::Describe<movepanels>& d) {
    d.field("Dealy", &movepanels::Dealy);
}

}  // namespace zulan
