/*
 * Looks up each component type and system before adding it, so a registry or world that already
 * holds one of a pair gains just the other.
 */
#include "engine/anim/anim_audio.hpp"

#include "engine/anim/animation_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace zl {

void register_anim_audio_types(Registry& r) {
    if (!r.find("Animator")) r.add<Animator>("Animator");
    if (!r.find("AudioSource")) r.add<AudioSource>("AudioSource");
}

void install_anim_audio_systems(World& w, bool null_audio) {
    if (!w.system<AnimationSystem>()) w.add_system(std::make_unique<AnimationSystem>());
    // null_audio has no effect on an AudioSystem the world already has.
    if (!w.system<AudioSystem>()) w.add_system(std::make_unique<AudioSystem>(null_audio));
}

}  // namespace zl
