/*
 * Loads a scene in the background while a panel shows how far it is. start_Load_level starts the
 * routine on a behaviour; the routine asks the scene manager for the load by number or by name,
 * then updates panel and bar once per frame until the load is done.
 */
#include "game/menu/Load_level.hpp"

#include <algorithm>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

namespace {
// The load reports at most this much progress while the scene's data loads.
constexpr float kLoadedProgress = 0.9f;
}  // namespace

// Progress 0.45 gives 0.5, and 0.9 already gives a full bar.
float loading_fill(float progress) {
    return std::clamp(progress / kLoadedProgress, 0.0f, 1.0f);
}

zl::Routine Load_level(zl::World& w, zl::Ref<zl::GameObject> panel_loading, SceneTarget target) {
    auto load = std::holds_alternative<int>(target)
                    ? w.scenes().load_async(std::get<int>(target))
                    : w.scenes().load_async(std::get<std::string>(target));
    // A null load ends the routine at once.
    while (load && !load->done()) {
        if (auto* panel = panel_loading.get()) panel->set_active(true);
        if (auto* bar = w.find("img_loding_")) {
            if (auto* img = bar->get<zl::Image>())
                img->fill_amount = loading_fill(load->progress());
        }
        co_await zl::next_frame();
    }
}

void start_Load_level(zl::Behaviour& owner, zl::Ref<zl::GameObject> panel_loading,
                      SceneTarget target) {
    owner.start_routine(Load_level(owner.world(), std::move(panel_loading), std::move(target)),
                        "Load_level");
}

}  // namespace zulan
