/*
 * Passes each button press on to the scene's Gamemanager, which does the actual work. The manager
 * is looked up again at every press, so the panel holds no reference that could go stale.
 */
#include "game/menu/pause_panel.hpp"

#include "engine/core/world.hpp"
#include "game/ride/Gamemanager.hpp"

namespace zulan {

namespace {
Gamemanager* manager(zl::World& w) {
    return w.find_first<Gamemanager>(true);
}
}  // namespace

void pause_panel::btn_resume() {
    // Without a manager in the world the press does nothing; the other two buttons behave the
    // same.
    if (auto* gm = manager(world())) gm->btn_resume();
}

void pause_panel::btn_againe() {
    if (auto* gm = manager(world())) gm->btn_againe();
}

void pause_panel::btn_menu() {
    if (auto* gm = manager(world())) gm->btn_menu();
}

void pause_panel::describe(zl::Describe<pause_panel>& d) {
    d.handler("btn_resume", &pause_panel::btn_resume)
        .handler("btn_againe", &pause_panel::btn_againe)
        .handler("btn_menu", &pause_panel::btn_menu);
}

}  // namespace zulan
