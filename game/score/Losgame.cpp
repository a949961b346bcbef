#include "game/score/Losgame.hpp"

#include "engine/core/collider.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/score/gamemanager2.hpp"

namespace zulan {

void Losgame::on_trigger_enter(zl::Collider& other) {
    if (other.object().tag != "ground") return;
    auto* gm = world().find_first<gamemanager2>();
    if (gm && gm->ispused) return;
    // One fall per run: a second touch while lying there would restart the countdown's clock.
    if (isLosed) return;
    if (auto* s = world().find_first<sound_manager>()) s->play("akh");
    // The fall is seen a moment before the continue panel covers the play.
    if (gm) gm->Rider_fell();
    isLosed = true;
}

void Losgame::describe(zl::Describe<Losgame>& d) {
    d.field("isLosed", &Losgame::isLosed);
}

}  // namespace zulan
