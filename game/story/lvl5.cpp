/*
 * On start, finds the scene's naser and passes it to the shared opening hold.
 */
#include "game/story/lvl5.hpp"

#include "engine/core/world.hpp"
#include "game/story/naser.hpp"

namespace zulan {

void lvl5::start() {
    begin_hold(world().find_first<naser>());
}

void lvl5::describe(zl::Describe<lvl5>& d) {
    describe_hold(d);
}

}  // namespace zulan
