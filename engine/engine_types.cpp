#include "engine/engine_types.hpp"

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace zl {

void register_engine_types(Registry& r) {
    static bool done = false;
    if (done) return;
    done = true;
    (void)r;
}

void install_engine_systems(World& w) {
    (void)w;
}

}  // namespace zl
