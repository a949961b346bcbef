#include "game/traffic/kamion.hpp"

#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"

namespace zulan {

void kamion::on_trigger_enter(zl::Collider& other) {
    zl::GameObject& met = other.object();
    // Never itself, what carries it, or its own parts (the body the rider runs into).
    if (&met == &object() || object().is_descendant_of(&met) || met.is_descendant_of(&object()))
        return;
    if (met.tag == "obstacle" && effect_) world().spawn(effect_, object().position(), 0);
    world().destroy(met);
}

void kamion::describe(zl::Describe<kamion>& d) {
    d.field("effect_", &kamion::effect_);
}

}  // namespace zulan
