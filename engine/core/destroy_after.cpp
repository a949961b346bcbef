/*
 * Asks the world for delayed destruction, counted from start.
 */
#include "engine/core/destroy_after.hpp"

#include "engine/core/world.hpp"

namespace zl {

void DestroyAfter::start() {
    world().destroy(object(), seconds);
}

}  // namespace zl
