#include "engine/core/registry.hpp"
#include "game/game_types.hpp"
#include "game/story/cinematic_cues.hpp"
#include "game/story/cutscean9.hpp"
#include "game/story/dialogs_manager.hpp"
#include "game/story/end_level.hpp"
#include "game/story/nextscean_cinamtic.hpp"
#include "game/story/speaker_pose.hpp"
#include "game/story/speech_bubbles.hpp"
#include "game/story/story.hpp"

namespace zulan {

void register_story_types(zl::Registry& r) {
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
