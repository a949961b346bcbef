#include "game/game_types.hpp"

#include "engine/core/registry.hpp"

namespace zulan {

void register_game_types(zl::Registry& r) {
    static bool done = false;
    if (done) return;
    done = true;
    (void)r;
}

}  // namespace zulan
