#include "game/traffic/car.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void car::update() {}

void car::fixed_update() {}

void car::on_trigger_enter(zl::Collider& /*other*/) {}

void car::insialize() {}

void car::describe(zl::Describe<car>& d) {
    d.handler("insialize", &car::insialize);
}

}  // namespace zulan
