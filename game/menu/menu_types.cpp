#include "engine/core/registry.hpp"
#include "game/game_types.hpp"
#include "game/menu/back_key_leave.hpp"
#include "game/menu/coin_balance.hpp"
#include "game/menu/daily_reward.hpp"
#include "game/menu/main_menu.hpp"
#include "game/menu/map_zoom.hpp"
#include "game/menu/menu_manager.hpp"
#include "game/menu/pause_panel.hpp"
#include "game/menu/zulan_menu.hpp"

namespace zulan {

// The main menu: panels, level map, links; the hero figure; the daily reward.
void register_menu_types(zl::Registry& r) {
    r.add<menu_manager>("menu_manager");
    r.add<main_menu>("main_menu");
    r.add<zulan_menu>("zulan_menu");
    r.add<map_zoom>("map_zoom");
    r.add<daily_reward>("daily_reward");
    r.add<coin_balance>("coin_balance");
    r.add<back_key_leave>("back_key_leave");
    // The pause panel of a story ride.
    r.add<pause_panel>("pause_panel");
}

}  // namespace zulan
