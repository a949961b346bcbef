#include "game/traffic/kamion.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void kamion::on_trigger_enter(zl::Collider& /*other*/) {}

void kamion::describe(zl::Describe<kamion>& d) {
    d.field("effect_", &kamion::effect_);
}

}  // namespace zulan
