/*
 * Pays for a coin once when a part of the bike touches it, then flies it to an icon and destroys
 * it there. on_trigger_enter pays and sets canmove; until then update does nothing.
 */
#include "game/score/coin_collact.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/collider.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/score/gamemanager2.hpp"
#include "game/score/prop_effect.hpp"

namespace zulan {

void coin_collact::start() {
    // Without this object target stays empty, and update destroys the coin without a flight.
    if (auto* o = world().find("coin_BG")) target = o->ref();
    speedmove = 40;
}

void coin_collact::on_trigger_enter(zl::Collider& other) {
    // canmove is the guard against paying twice when several parts of the bike touch the coin.
    if (canmove || !is_player_part(other.object())) return;
    zl::World& w = world();
    if (auto* s = w.find_first<sound_manager>()) s->play("coin");
    if (auto* gm = w.find_first<gamemanager2>()) gm->Manager_coin();
    canmove = true;
    // A flying coin touches nothing more.
    for (auto* c : object().get_all<zl::Collider>()) c->set_enabled(false);
}

zl::Vec2 coin_collact::target_position() {
    zl::GameObject* t = target.get();
    if (!t) return object().position();
    return zl::seen_world_position(*t);
}

void coin_collact::update() {
    if (!canmove) return;
    if (!target) {
        world().destroy(object());
        return;
    }
    // Worked out afresh each frame, so the coin follows the icon while the camera moves.
    zl::Vec2 to = target_position();
    zl::Vec2 at = object().position();
    zl::Vec2 d = to - at;
    float dist = d.length();
    float step = speedmove * world().time().delta();
    // At 40 units/s and 1/60 s a step is about 0.67 units. A shorter distance lands exactly on the
    // icon, which also avoids dividing by a zero distance.
    object().set_position(dist <= step ? to : at + d * (step / dist), 0);
    if ((to - object().position()).length() < kArriveDistance) {
        if (auto* a = target->get<zl::Animator>()) a->set_trigger("shake");
        world().destroy(object());
    }
}

void coin_collact::describe(zl::Describe<coin_collact>& d) {
    d.field("speedmove", &coin_collact::speedmove);
}

}  // namespace zulan
