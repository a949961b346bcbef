#include "engine/scene/scene_expand.hpp"
#include "game/game_types.hpp"
#include "game/level/RideLevel.hpp"
#include "game/level/ScoreLevel.hpp"

namespace zulan {

// The short scene kinds of the game: a scene file with "expand": <kind> is written out by these.
void register_level_kinds() {
    zl::SceneExpanders::global().add(RideLevel::kind, &RideLevel::expand);
    zl::SceneExpanders::global().add(ScoreLevel::kind, &ScoreLevel::expand);
}

}  // namespace zulan
