/*
 * Runs the timed and tapped parts of the menu: start queues the hero's appearance, and the two
 * jump handlers share one delayed loader. Each jump writes number_lvl, switches on the fade and
 * invokes next_lvl_dealy with a delay of 1, which loads whatever index number_lvl holds by then.
 * The names given to invoke are those registered in describe.
 */
#include "game/menu/main_menu.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "game/menu/daily_reward.hpp"

namespace zulan {

void main_menu::start() {
    if (auto* s = object().get<zl::AudioSource>()) sound_ = s->ref<zl::AudioSource>();
    // active_self looks at the hero's own switch, so a hero that is already on gets no timer.
    zl::GameObject* hero = zulan.get();
    if (hero && !hero->active_self()) invoke("start_zulan", 10);
}

void main_menu::click() {
    if (auto* s = sound_.get()) s->play();
}

void main_menu::start_zulan() {
    if (auto* hero = zulan.get()) hero->set_active(true);
}

void main_menu::startgame() {
    click();
    number_lvl = 2;
    if (auto* f = fade_scean.get()) f->set_active(true);
    invoke("next_lvl_dealy", 1);
}

void main_menu::openshop() {
    click();
    number_lvl = 1;
    if (auto* f = fade_scean.get()) {
        f->set_active(true);
        if (auto* a = f->get<zl::Animator>()) a->set_trigger("close");
    }
    invoke("next_lvl_dealy", 1);
}

void main_menu::open_louk() {
    click();
    zl::GameObject* panel = panel_louk.get();
    const daily_reward* reward = panel ? panel->get<daily_reward>() : nullptr;
    // A panel with its own daily_reward answers for its own store key; otherwise the calendar is
    // asked under "daily_reward", the default key of that class.
    const bool available =
        reward ? reward->available() : DailyCalendar(world().store(), "daily_reward").available();
    // With today's reward taken the panel still opens, to say so (and offers no claim).
    if (!available && !reward) return;
    if (auto* gorgo = world().find_including_inactive("gorgo"))
        if (auto* src = gorgo->get<zl::AudioSource>()) src->stop();
    if (panel) panel->set_active(true);
}

void main_menu::next_lvl_dealy() {
    world().scenes().load(number_lvl);
}

// sound_ is left out because start fills it from this object.
void main_menu::describe(zl::Describe<main_menu>& d) {
    d.field("zulan", &main_menu::zulan)
        .field("fade_scean", &main_menu::fade_scean)
        .field("panel_louk", &main_menu::panel_louk)
        .field("number_lvl", &main_menu::number_lvl)
        .handler("start_zulan", &main_menu::start_zulan)
        .handler("startgame", &main_menu::startgame)
        .handler("openshop", &main_menu::openshop)
        .handler("open_louk", &main_menu::open_louk)
        .handler("next_lvl_dealy", &main_menu::next_lvl_dealy);
}

}  // namespace zulan
