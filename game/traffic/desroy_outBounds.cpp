#include "game/traffic/desroy_outBounds.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void desroy_outBounds::on_trigger_enter(zl::Collider& /*other*/) {}

void desroy_outBounds::describe(zl::Describe<desroy_outBounds>& /*d*/) {}

}  // namespace zulan
