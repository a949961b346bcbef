#include "game/traffic/vvv.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void vvv::start() {}

void vvv::update() {}

void vvv::fixed_update() {}

void vvv::on_trigger_enter(zl::Collider& /*other*/) {}

void vvv::describe(zl::Describe<vvv>& d) {
    d.field("sprit", &vvv::sprit);
}

}  // namespace zulan
