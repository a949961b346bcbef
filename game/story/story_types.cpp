#include "engine/core/registry.hpp"
#include "game/game_types.hpp"
#include "game/story/boss_gholam.hpp"
#include "game/story/chock.hpp"
#include "game/story/cinematic_cues.hpp"
#include "game/story/cutscean9.hpp"
#include "game/story/dialogs_manager.hpp"
#include "game/story/end_level.hpp"
#include "game/story/feri.hpp"
#include "game/story/gholam.hpp"
#include "game/story/lvl2.hpp"
#include "game/story/lvl5.hpp"
#include "game/story/lvl_3.hpp"
#include "game/story/lvl_9.hpp"
#include "game/story/naser.hpp"
#include "game/story/nextscean_cinamtic.hpp"
#include "game/story/rival_marker.hpp"
#include "game/story/spawn_pin.hpp"
#include "game/story/speaker_pose.hpp"
#include "game/story/speech_bubbles.hpp"
#include "game/story/story.hpp"

namespace zulan {

void register_story_types(zl::Registry& r) {
    // Rivals and bosses: the lane rivals, the box-dropping rival, the homing attacker and the
    // throw marker.
    r.add<gholam>("gholam");
    r.add<naser>("naser");
    r.add<feri>("feri");
    r.add<chock>("chock");
    r.add<spawn_pin>("spawn_pin");
    // The race HUD's chip: where the rival is.
    r.add<rival_marker>("rival_marker");
    // Level scripts: the race starts, trucks and bumps, the passenger and the carried box.
    r.add<boss_gholam>("boss_gholam");
    r.add<lvl5>("lvl5");
    r.add<lvl_9>("lvl_9");
    r.add<lvl2>("lvl2");
    r.add<lvl_3>("lvl_3");
    // Story panels, dialogues, cinematics and the final scene.
    r.add<story>("story");
    r.add<dialogs_manager>("dialogs_manager");
    r.add<cutscean9>("cutscean9");
    r.add<nextscean_cinamtic>("nextscean_cinamtic");
    r.add<end_level>("end_level");
    // Their stage: bubble pictures, speakers' poses and the staged sequences.
    r.add<speech_bubbles>("speech_bubbles");
    r.add<speaker_pose>("speaker_pose");
    r.add<cinematic_cues>("cinematic_cues");
}

}  // namespace zulan
