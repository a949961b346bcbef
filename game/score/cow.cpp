/*
 * Plays the cow's own audio source each time a part of the bike enters its trigger, and does
 * nothing if it has none.
 */
#include "game/score/cow.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/collider.hpp"
#include "engine/core/game_object.hpp"
#include "game/score/prop_effect.hpp"

namespace zulan {

void cow::on_trigger_enter(zl::Collider& other) {
    if (!is_player_part(other.object())) return;
    if (auto* a = object().get<zl::AudioSource>()) a->play();
}

void cow::describe(zl::Describe<cow>& /*d*/) {}

}  // namespace zulan
