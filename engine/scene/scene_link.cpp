/*
 * Registers two handlers by name that pass a build index or scene name on to the world's scene
 * manager, which queues the load.
 */
#include "engine/scene/scene_link.hpp"

#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"

namespace zl {

void SceneLink::load_index(int build_index) {
    world().scenes().load(build_index);
}
void SceneLink::load_name(const std::string& name) {
    world().scenes().load(name);
}

void SceneLink::describe(Describe<SceneLink>& d) {
    d.handler("load_index", &SceneLink::load_index).handler("load_name", &SceneLink::load_name);
}

}  // namespace zl
