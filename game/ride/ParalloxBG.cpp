#include "game/ride/ParalloxBG.hpp"

namespace zulan {

void ParalloxBG::start() {}

void ParalloxBG::fixed_update() {}

void ParalloxBG::describe(zl::Describe<ParalloxBG>& d) {
    d.field("cam", &ParalloxBG::cam).field("parallxeffect", &ParalloxBG::parallxeffect);
}

}  // namespace zulan
