/*
 * Dresses the level buttons once from the saved progress, then only watches the back key. start()
 * settles how many levels are open, marks each button open or locked, and hands it to
 * show_record() for the best time and stars. Level buttons and the back key leave through
 * Load_level(), unless a border_manager on the same object takes the key.
 */
#include "game/score/LoukLevels.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "game/menu/Load_level.hpp"
#include "game/score/border_manager.hpp"
#include "game/score/gamemanager2.hpp"

namespace zulan {

void LoukLevels::start() {
    zl::ProgressStore& st = world().store();
    if (!st.has("score_level")) {
        // With nothing saved, a scene value of 0 becomes 1, so the first button opens. Once a
        // number is saved, the scene value no longer counts.
        levelReached = levelReached + 1;
        st.set_int("score_level", levelReached);
    }
    levelReached = st.get_int("score_level");
    for (size_t j = 0; j < levelButtons.size(); ++j) {
        zl::Button* b = levelButtons[j].get();
        if (!b) continue;
        zl::Text* label = b->object().get_in_children<zl::Text>();
        // Buttons count from 0 and levels from 1: with 3 reached, buttons 0 to 2 are open.
        const bool open = int(j) < levelReached;
        if (open) {
            if (label) label->set_text(zl::fa_number(int64_t(j) + 1));
        } else {
            if (auto* img = b->object().get<zl::Image>()) img->sprite = louck;
            b->interactable = false;
            if (label) label->set_text("");
        }
        show_record(b->object(), int(j) + 1, open);
    }
}

void LoukLevels::show_record(zl::GameObject& button, int level, bool open) {
    const float best = gamemanager2::best_time(world(), level);
    const int stars = gamemanager2::best_stars(world(), level);
    if (zl::GameObject* o = button.find_child("best")) {
        // A negative time stands for no record, so an open level without one shows no time.
        o->set_active(open && best >= 0);
        // Tenths as a whole number: 42.37 s becomes 424, written with one decimal.
        if (auto* t = o->get<zl::Text>(); t && best >= 0)
            t->set_text(zl::fa_decimal(std::lround(double(best) * 10), 1));
    }
    if (zl::GameObject* back = button.find_child("stars_back")) back->set_active(open);
    for (int i = 0; i < 3; ++i) {
        zl::GameObject* o = button.find_child("star_" + std::to_string(i));
        if (!o) continue;
        o->set_active(open);
        // With 2 stars earned, star_0 and star_1 are lit and star_2 is dim.
        if (auto* img = o->get<zl::Image>()) img->color = i < stars ? starLit : starDim;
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
        .field("starLit", &LoukLevels::starLit)
        .field("starDim", &LoukLevels::starDim)
        .handler("Btn_Levels", &LoukLevels::Btn_Levels)
        .handler("Load_level", &LoukLevels::Load_level);
}

}  // namespace zulan
