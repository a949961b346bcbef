#include "game/traffic/peple.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void peple::fixed_update() {}

void peple::on_trigger_enter(zl::Collider& /*other*/) {}

void peple::describe(zl::Describe<peple>& d) {
    d.field("speed", &peple::speed)
        .field("gangester", &peple::gangester)
        .field("clip", &peple::clip);
}

}  // namespace zulan
