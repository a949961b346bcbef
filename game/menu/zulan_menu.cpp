/*
 * Looks up the animator once at start and reuses it for every tap, while the sound source is
 * fetched at each tap.
 */
#include "game/menu/zulan_menu.hpp"

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"

namespace zulan {

void zulan_menu::start() {
    if (auto* a = object().get<zl::Animator>()) anim = a->ref<zl::Animator>();
}

void zulan_menu::tapped() {
    // Animation and sound are independent, so either may be absent.
    if (auto* a = anim.get()) a->set_trigger("takcharkh");
    if (auto* s = object().get<zl::AudioSource>()) s->play();
}

void zulan_menu::describe(zl::Describe<zulan_menu>& d) {
    d.handler("tapped", &zulan_menu::tapped);
}

}  // namespace zulan
