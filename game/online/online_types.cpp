#include "engine/core/registry.hpp"
#include "game/game_types.hpp"

namespace zulan {

void register_online_types(zl::Registry& /*r*/) {}

}  // namespace zulan
