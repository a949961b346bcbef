#include "game/ride/coin_collostion.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void coin_collostion::start() {}

void coin_collostion::update() {}

void coin_collostion::on_trigger_enter(zl::Collider& /*other*/) {}

void coin_collostion::describe(zl::Describe<coin_collostion>& d) {
    d.field("effect_coin", &coin_collostion::effect_coin);
}

}  // namespace zulan
