#include "game/traffic/desroy_outBounds.hpp"

#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"

namespace zulan {

void desroy_outBounds::on_trigger_enter(zl::Collider& other) {
    zl::GameObject& met = other.object();
    // Rivals fall behind and come back: they are never cleared away.
    if (met.tag == "Enemy") return;
    world().destroy(met);
}

void desroy_outBounds::describe(zl::Describe<desroy_outBounds>& /*d*/) {}

}  // namespace zulan
