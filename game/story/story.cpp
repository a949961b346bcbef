#include "game/story/story.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "game/menu/Load_level.hpp"

namespace zulan {

namespace {
constexpr int kFirstRide = 2;  // build index of the first story ride
}  // namespace

void story::start() {
    // Only the key's presence counts: the menu skips the story from now on.
    world().store().set_int("story", 0);
    if (panels.empty()) zl::log::error("story on \"{}\": no panels to show", object().path());
    show_only(index);
    ++index;
}

void story::nextPanel() {
    if (index >= int(panels.size()) || index < 0) {
        // Past the last panel: every further press starts the load again.
        Load_level(kFirstRide);
    } else {
        show_only(index);
    }
    ++index;
}

void story::Load_level(int sceanIndex) {
    start_Load_level(*this, Panel_loading, sceanIndex);
}

void story::show_only(int i) {
    for (int k = 0; k < int(panels.size()); ++k)
        if (auto* p = panels[k].get()) p->set_active(k == i);
}

void story::describe(zl::Describe<story>& d) {
    d.field("panels", &story::panels)
        .field("Panel_loading", &story::Panel_loading)
        .field("index", &story::index)
        .handler("nextPanel", &story::nextPanel)
        .handler("Load_level", &story::Load_level);
}

}  // namespace zulan
