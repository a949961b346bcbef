#include "game/story/dialogs_manager.hpp"

#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "game/level/story_level.hpp"
#include "game/menu/Load_level.hpp"

namespace zulan {

void dialogs_manager::start() {
    zl::World& w = world();
    // As a ride does: "level" keeps the furthest story scene reached (story level n is build
    // index n + 2), so the map reveals this dialogue from now on.
    story_level::reach(w, w.scenes().active_index());
}

void dialogs_manager::lines_done() {
    Load_level(world().scenes().active_index() + 1);
}

void dialogs_manager::Load_level(int sceanIndex) {
    start_Load_level(*this, Panel_loading, sceanIndex);
}

void dialogs_manager::describe(zl::Describe<dialogs_manager>& d) {
    describe_lines(d);
    d.field("Panel_loading", &dialogs_manager::Panel_loading)
        .handler("Load_level", &dialogs_manager::Load_level);
}

}  // namespace zulan
