#include "engine/core/registry.hpp"
#include "game/game_types.hpp"
#include "game/story/story.hpp"

namespace zulan {

void register_story_types(zl::Registry& r) {
    // Story panels, dialogues, cinematics and the final scene.
    r.add<story>("story");
}

}  // namespace zulan
