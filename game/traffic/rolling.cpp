#include "game/traffic/rolling.hpp"

#include "engine/core/world.hpp"

namespace zulan {

void rolling::fixed_update() {
    const float dt = world().time().delta();
    object().translate({-speed * dt, 0});
    // It turns about its centre; its contact box is square, so it meets the same things.
    if (radius > 0) object().rotate(speed * dt / radius * 57.29578f);
}

void rolling::describe(zl::Describe<rolling>& d) {
    d.field("speed", &rolling::speed).field("radius", &rolling::radius);
}

}  // namespace zulan
