/*
 * Fills the registry that ties each behaviour's type string to its C++ class, so that a component
 * written in scene JSON can be matched to code by its "type". The UI, ride and traffic types are
 * added directly here; the menu, shop, story, score and online groups add theirs through their own
 * functions, into the same registry. One entry goes to a global table for state behaviours, and
 * the last call adds scene kinds. A static flag lets the whole sequence run once per process.
 */
#include "game/game_types.hpp"

#include "engine/anim/state_behaviour.hpp"
#include "engine/core/registry.hpp"
#include "game/demo/demo_menu.hpp"
#include "game/ride/CoinV.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/ParalloxBG.hpp"
#include "game/ride/bg.hpp"
#include "game/ride/camera_Fallow.hpp"
#include "game/ride/cheakmusicsetting.hpp"
#include "game/ride/coin_collostion.hpp"
#include "game/ride/crash_reason.hpp"
#include "game/ride/moeetxt.hpp"
#include "game/ride/motor_manager.hpp"
#include "game/ride/music_game.hpp"
#include "game/ride/player.hpp"
#include "game/ride/repet_bg.hpp"
#include "game/ride/ride_hints.hpp"
#include "game/ride/rotate_Wheel.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/ride/state_break.hpp"
#include "game/traffic/Gangester.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/carpolice.hpp"
#include "game/traffic/desroy_outBounds.hpp"
#include "game/traffic/formation_cars.hpp"
#include "game/traffic/gravel_patch.hpp"
#include "game/traffic/kamion.hpp"
#include "game/traffic/lane_changer.hpp"
#include "game/traffic/motorpolice.hpp"
#include "game/traffic/obstacls.hpp"
#include "game/traffic/oil_slick.hpp"
#include "game/traffic/peple.hpp"
#include "game/traffic/rolling.hpp"
#include "game/traffic/spawnObjects.hpp"
#include "game/traffic/stop_go.hpp"
#include "game/traffic/vvv.hpp"
#include "game/traffic/weaver.hpp"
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
    // The flag belongs to the process, not to the registry: a later call returns here even when it
    // passes a different registry, which then receives nothing from this function.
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
    // Ride core: sounds, the rider and its camera, the level manager, backdrops, coin effects.
    r.add<sound_manager>("sound_manager");
    r.add<music_game>("music_game");
    r.add<cheakmusicsetting>("cheakmusicsetting");
    r.add<player>("player");
    r.add<camera_Fallow>("camera_Fallow");
    // The string must match the component type in the scene data exactly. RideLevel looks for
    // "Gamemanager" on the object "GameManager" (capital M) and writes mount_target, Fait_boss and
    // the gift there; if they differ, it finds no manager and the level does not expand.
    r.add<Gamemanager>("Gamemanager");
    r.add<motor_manager>("motor_manager");
    r.add<ParalloxBG>("ParalloxBG");
    r.add<repet_bg>("repet_bg");
    r.add<bg>("bg");
    r.add<rotate_Wheel>("rotate_Wheel");
    r.add<coin_collostion>("coin_collostion");
    r.add<CoinV>("CoinV");
    r.add<ride_hints>("ride_hints");
    r.add<crash_reason>("crash_reason");
    r.add<moeetxt>("moeetxt");
    // This goes into a process-wide table, not into r.
    zl::StateBehaviours::global().add<state_break>("state_break");
    // Traffic and opponents: the spawner, traffic, chasers and pedestrians.
    r.add<spawnObjects>("spawnObjects");
    r.add<car>("car");
    r.add<vvv>("vvv");
    r.add<kamion>("kamion");
    r.add<obstacls>("obstacls");
    r.add<desroy_outBounds>("desroy_outBounds");
    r.add<carpolice>("carpolice");
    r.add<motorpolice>("motorpolice");
    r.add<peple>("peple");
    r.add<Gangester>("Gangester");
    r.add<lane_changer>("lane_changer");
    r.add<weaver>("weaver");
    r.add<stop_go>("stop_go");
    r.add<oil_slick>("oil_slick");
    r.add<gravel_patch>("gravel_patch");
    r.add<rolling>("rolling");
    // RideLevel writes this type name into the scenes it expands, with parallel lists of cars,
    // lanes and offsets: a convoy of 3 in lane 2 at spacing 9 becomes lanes 1, 1, 1 and offsets 0,
    // 9, 18.
    r.add<formation_cars>("formation_cars");
    register_menu_types(r);
    register_shop_types(r);
    register_story_types(r);
    register_score_types(r);
    register_online_types(r);
    // Takes no registry, since scene kinds are kept apart from behaviour types.
    register_level_kinds();
}

}  // namespace zulan
