#include "engine/core/registry.hpp"
#include "game/game_types.hpp"
#include "game/shop/ScrollSnapRect.hpp"
#include "game/shop/SpiningManager.hpp"
#include "game/shop/shop_manager.hpp"
#include "game/ui/sliderPanels.hpp"

namespace zulan {

void register_shop_types(zl::Registry& r) {
    // The page-snap scroller (plain and garage form) and the garage.
    r.add<sliderPanels>("sliderPanels");
    r.add<ScrollSnapRect>("ScrollSnapRect");
    r.add<shop_manager>("shop_manager");
    // The menu's lucky wheel.
    r.add<SpiningManager>("SpiningManager");
}

}  // namespace zulan
