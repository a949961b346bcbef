#include "game/score/LoukLevels.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "game/menu/Load_level.hpp"
#include "game/score/border_manager.hpp"

namespace zulan {

void LoukLevels::start() {
    zl::ProgressStore& st = world().store();
    if (!st.has("score_level")) {
        levelReached = levelReached + 1;
        st.set_int("score_level", levelReached);
    }
    levelReached = st.get_int("score_level");
    for (size_t j = 0; j < levelButtons.size(); ++j) {
        zl::Button* b = levelButtons[j].get();
        if (!b) continue;
        zl::Text* label = b->object().get_in_children<zl::Text>();
        if (int(j) < levelReached) {
            if (label) label->set_text(zl::fa_number(int64_t(j) + 1));
        } else {
            if (auto* img = b->object().get<zl::Image>()) img->sprite = louck;
            b->interactable = false;
            if (label) label->set_text("");
        }
    }
}

void LoukLevels::update() {
    if (!world().input().back_pressed) return;
    // The hub's tab manager beside it closes its name panel first.
    if (auto* tabs = object().get<border_manager>())
        tabs->back();
    else
        Load_level("menu");
}

void LoukLevels::Btn_Levels(const std::string& num_level) {
    Load_level(num_level);
}

void LoukLevels::Load_level(const std::string& scene) {
    start_Load_level(*this, Panel_loading, scene);
}

void LoukLevels::describe(zl::Describe<LoukLevels>& d) {
    d.field("louck", &LoukLevels::louck)
        .field("Panel_loading", &LoukLevels::Panel_loading)
        .field("levelButtons", &LoukLevels::levelButtons)
        .field("levelReached", &LoukLevels::levelReached)
        .handler("Btn_Levels", &LoukLevels::Btn_Levels)
        .handler("Load_level", &LoukLevels::Load_level);
}

}  // namespace zulan
