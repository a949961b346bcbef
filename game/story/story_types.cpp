#include "engine/core/registry.hpp"
#include "game/game_types.hpp"
#include "game/story/boss_gholam.hpp"
#include "game/story/chock.hpp"
#include "game/story/feri.hpp"
#include "game/story/gholam.hpp"
#include "game/story/lvl2.hpp"
#include "game/story/lvl5.hpp"
#include "game/story/lvl_3.hpp"
#include "game/story/lvl_9.hpp"
#include "game/story/naser.hpp"
#include "game/story/spawn_pin.hpp"

namespace zulan {

void register_story_types(zl::Registry& r) {
    // Rivals and bosses: the lane rivals, the box-dropping rival, the homing attacker and the
    // throw marker.
    r.add<gholam>("gholam");
    r.add<naser>("naser");
    r.add<feri>("feri");
    r.add<chock>("chock");
    r.add<spawn_pin>("spawn_pin");
    // Level scripts: the race starts, trucks and bumps, the passenger and the carried box.
    r.add<boss_gholam>("boss_gholam");
    r.add<lvl5>("lvl5");
    r.add<lvl_9>("lvl_9");
    r.add<lvl2>("lvl2");
    r.add<lvl_3>("lvl_3");
}

}  // namespace zulan
