// The world's saved progress: declared with World (engine/core/world.hpp), which knows the store
// only as a WorldStore.
#include <filesystem>

#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"

namespace zl {

ProgressStore& World::store() {
    if (!store_) {
        // Tests and tools that never set a store get a private in-memory one.
        static ProgressStore fallback{std::filesystem::path{}};
        return fallback;
    }
    return static_cast<ProgressStore&>(*store_);
}

void World::set_store(ProgressStore* s) {
    store_ = s;
}

}  // namespace zl
