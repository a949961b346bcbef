/*
 * On start, finds the scene's gholam and passes it to the shared opening hold.
 */
#include "game/story/boss_gholam.hpp"

#include "engine/core/world.hpp"
#include "game/story/gholam.hpp"

namespace zulan {

void boss_gholam::start() {
    begin_hold(world().find_first<gholam>());
}

void boss_gholam::describe(zl::Describe<boss_gholam>& d) {
    describe_hold(d);
}

}  // namespace zulan
