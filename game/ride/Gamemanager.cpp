#include "game/ride/Gamemanager.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

void Gamemanager::awake() {}

void Gamemanager::start() {}

void Gamemanager::update() {}

void Gamemanager::btn_click_tak1() {}

void Gamemanager::btn_relise_tak1() {}

void Gamemanager::btn_click_tak2() {}

void Gamemanager::btn_relise_tak2() {}

void Gamemanager::btn_click_tak3() {}

void Gamemanager::btn_relise_tak3() {}

void Gamemanager::btn_Break() {}

void Gamemanager::btn_beeb() {}

void Gamemanager::btn_Ads() {}

void Gamemanager::btn_exit_petrol() {}

void Gamemanager::btn_againe() {}

void Gamemanager::btn_menu() {}

void Gamemanager::btn_contineo_() {}

void Gamemanager::closee_gift() {}

void Gamemanager::btn_yesstar() {}

void Gamemanager::closestar() {}

void Gamemanager::Tapsell_show_ads() {}

void Gamemanager::Close_Tapsell_ads() {}

void Gamemanager::Moee(zl::Vec2 /*position*/) {}

void Gamemanager::manager_coin() {}

void Gamemanager::Increacer_Petrol() {}

void Gamemanager::turbo() {}

void Gamemanager::effect_fallPlayer(zl::Vec2 /*position*/) {}

void Gamemanager::game_over() {}

void Gamemanager::allsounds() {}

void Gamemanager::SpeedMeter_take() {}

void Gamemanager::SpeedMeter_off() {}

void Gamemanager::Coin_manager_victory() {}

void Gamemanager::describe(zl::Describe<Gamemanager>& d) {
    d.field("Fait_boss", &Gamemanager::Fait_boss)
        .field("effect_moee", &Gamemanager::effect_moee)
        .field("mount_target", &Gamemanager::mount_target)
        .field("panel_move", &Gamemanager::panel_move)
        .field("Panel_bar", &Gamemanager::Panel_bar)
        .field("Level_up", &Gamemanager::Level_up)
        .field("victory_panel", &Gamemanager::victory_panel)
        .field("panel_gameOver", &Gamemanager::panel_gameOver)
        .field("panel_Failure", &Gamemanager::panel_Failure)
        .field("turbo_trile", &Gamemanager::turbo_trile)
        .field("effectfall", &Gamemanager::effectfall)
        .field("Panel_ADS", &Gamemanager::Panel_ADS)
        .field("waypoints", &Gamemanager::waypoints)
        .field("waypoints_800", &Gamemanager::waypoints_800)
        .field("waypoints_kav", &Gamemanager::waypoints_kav)
        .field("txt_victory", &Gamemanager::txt_victory)
        .field("moeetxt", &Gamemanager::moeetxt)
        .field("panel_Gift", &Gamemanager::panel_Gift)
        .field("panel_star", &Gamemanager::panel_star)
        .field("Panel_tapsell", &Gamemanager::Panel_tapsell)
        .field("CoinV", &Gamemanager::CoinV)
        .handler("btn_click_tak1", &Gamemanager::btn_click_tak1)
        .handler("btn_relise_tak1", &Gamemanager::btn_relise_tak1)
        .handler("btn_click_tak2", &Gamemanager::btn_click_tak2)
        .handler("btn_relise_tak2", &Gamemanager::btn_relise_tak2)
        .handler("btn_click_tak3", &Gamemanager::btn_click_tak3)
        .handler("btn_relise_tak3", &Gamemanager::btn_relise_tak3)
        .handler("btn_Break", &Gamemanager::btn_Break)
        .handler("btn_beeb", &Gamemanager::btn_beeb)
        .handler("btn_Ads", &Gamemanager::btn_Ads)
        .handler("btn_exit_petrol", &Gamemanager::btn_exit_petrol)
        .handler("btn_againe", &Gamemanager::btn_againe)
        .handler("btn_menu", &Gamemanager::btn_menu)
        .handler("btn_contineo_", &Gamemanager::btn_contineo_)
        .handler("closee_gift", &Gamemanager::closee_gift)
        .handler("btn_yesstar", &Gamemanager::btn_yesstar)
        .handler("closestar", &Gamemanager::closestar)
        .handler("Tapsell_show_ads", &Gamemanager::Tapsell_show_ads)
        .handler("Close_Tapsell_ads", &Gamemanager::Close_Tapsell_ads)
        .handler("manager_coin", &Gamemanager::manager_coin)
        .handler("Increacer_Petrol", &Gamemanager::Increacer_Petrol)
        .handler("turbo", &Gamemanager::turbo)
        .handler("game_over", &Gamemanager::game_over);
}

}  // namespace zulan
