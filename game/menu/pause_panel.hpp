#pragma once
// The pause panel of a story ride (template "Panel_pause"): its buttons resume the ride, start it
// over or go to the menu, through the scene's level manager. The level manager spawns the panel
// into the HUD the first time the ride pauses.
#include "engine/core/registry.hpp"

namespace zulan {

class pause_panel : public zl::Behaviour {
  public:
    void btn_resume();
    void btn_againe();
    void btn_menu();
    static void describe(zl::Describe<pause_panel>& d);
};

}  // namespace zulan
