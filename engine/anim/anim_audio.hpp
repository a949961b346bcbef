#pragma once
// Registration of the animation and audio components and systems, for engine_types.cpp.
namespace zl {
class Registry;
class World;
// Registers "Animator" and "AudioSource"; a second call does nothing.
void register_anim_audio_types(Registry& r);
// Adds the AnimationSystem and the AudioSystem (silent when null_audio) unless the world has
// them already.
void install_anim_audio_systems(World& w, bool null_audio);
}  // namespace zl
