#include "game/ride/bg.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void bg::on_trigger_enter(zl::Collider& /*other*/) {}

void bg::describe(zl::Describe<bg>& d) {
    d.field("BG", &bg::BG).field("offset", &bg::offset);
}

}  // namespace zulan
