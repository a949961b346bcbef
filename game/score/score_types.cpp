#include "engine/core/registry.hpp"
#include "game/game_types.hpp"

namespace zulan {

void register_score_types(zl::Registry& /*r*/) {}

}  // namespace zulan
