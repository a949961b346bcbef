/*
 * A button press flips the panel's own active flag, and does nothing while the panel reference is
 * empty.
 */
#include "game/demo/demo_menu.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

void demo_menu::btn_toggle_panel() {
    if (auto* p = panel.get()) p->set_active(!p->active_self());
}

void demo_menu::describe(zl::Describe<demo_menu>& d) {
    d.field("panel", &demo_menu::panel).handler("btn_toggle_panel", &demo_menu::btn_toggle_panel);
}

}  // namespace zulan
