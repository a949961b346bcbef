#include "game/game_types.hpp"

#include "engine/core/registry.hpp"
#include "game/demo/demo_menu.hpp"
#include "game/ui/PanZoom.hpp"
#include "game/ui/anim_rotate.hpp"
#include "game/ui/anim_rotatefull.hpp"
#include "game/ui/animated_panelchoose.hpp"
#include "game/ui/animatedmenu.hpp"
#include "game/ui/animatmap.hpp"
#include "game/ui/move_btndialogs.hpp"
#include "game/ui/move_txt.hpp"
#include "game/ui/movepanels.hpp"
#include "game/ui/repeatanimation.hpp"
#include "game/ui/tuorial_anim.hpp"

namespace zulan {

void register_game_types(zl::Registry& r) {
    static bool done = false;
    if (done) return;
    done = true;
    // UI motion: menus, panels and texts that pop, slide, swing and pulse; the map's pan and zoom.
    r.add<animatedmenu>("animatedmenu");
    r.add<animated_panelchoose>("animated_panelchoose");
    r.add<animatmap>("animatmap");
    r.add<anim_rotate>("anim_rotate");
    r.add<anim_rotatefull>("anim_rotatefull");
    r.add<movepanels>("movepanels");
    r.add<move_btndialogs>("move_btndialogs");
    r.add<repeatanimation>("repeatanimation");
    r.add<tuorial_anim>("tuorial_anim");
    r.add<move_txt>("move_txt");
    r.add<PanZoom>("PanZoom");
    // The widget and motion demo.
    r.add<demo_menu>("demo_menu");
}

}  // namespace zulan
