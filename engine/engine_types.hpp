#pragma once
// The engine's own component types and systems, registered and installed in one place.
namespace zl {
class Registry;
class World;
// Registers every engine component type; a second call does nothing.
void register_engine_types(Registry& r);
// Adds the engine's systems (physics, and later animation, tweens, audio) to a new world.
// null_audio: sounds are recorded, not played (headless runs and tests).
void install_engine_systems(World& w, bool null_audio = true);
}  // namespace zl
