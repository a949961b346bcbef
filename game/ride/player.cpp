#include "game/ride/player.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void player::awake() {}

void player::start() {}

void player::fixed_update() {}

void player::update() {}

void player::on_trigger_enter(zl::Collider& /*other*/) {}

void player::btn_click_tak1() {}

void player::btn_click_tak2() {}

void player::btn_click_tak3() {}

void player::btn_relise_tak1() {}

void player::btn_relise_tak2() {}

void player::btn_relise_tak3() {}

void player::_break() {}

std::vector<zl::Ref<zl::AudioSource>> player::allsounds() {
    return {};
}

zl::Routine player::_gameover() {
    co_return;
}

zl::Routine player::normal_speed_() {
    co_return;
}

void player::describe(zl::Describe<player>& d) {
    d.field("normal_speed", &player::normal_speed)
        .field("Max_Speed", &player::Max_Speed)
        .field("timehighSpeed", &player::timehighSpeed)
        .field("scale_down", &player::scale_down)
        .field("damage_break", &player::damage_break)
        .field("Petrol_use", &player::Petrol_use)
        .field("speed_Move", &player::speed_Move)
        .field("rayhit", &player::rayhit)
        .field("offsetup", &player::offsetup)
        .field("offsetdown", &player::offsetdown)
        .handler("btn_click_tak1", &player::btn_click_tak1)
        .handler("btn_click_tak2", &player::btn_click_tak2)
        .handler("btn_click_tak3", &player::btn_click_tak3)
        .handler("btn_relise_tak1", &player::btn_relise_tak1)
        .handler("btn_relise_tak2", &player::btn_relise_tak2)
        .handler("btn_relise_tak3", &player::btn_relise_tak3)
        .handler("_break", &player::_break);
}

}  // namespace zulan
