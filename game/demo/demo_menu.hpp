#pragma once
// The demo scene's one piece of logic: a button shows and hides the panel of endless motions,
// so the demo at rest has nothing moving and the window sits idle.
#include "engine/core/component.hpp"
#include "engine/core/registry.hpp"

namespace zulan {

class demo_menu : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> panel;  // the panel the button shows and hides

    void btn_toggle_panel();
    static void describe(zl::Describe<demo_menu>& d);
};

}  // namespace zulan
