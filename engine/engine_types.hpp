#pragma once
// The engine's own component types and systems, registered and installed in one place.
namespace zl {
class Registry;
class World;
// Registers every engine component type; a second call does nothing.
void register_engine_types(Registry& r);
// Adds the engine's systems (physics, and later animation, tweens, audio) to a new world.
void install_engine_systems(World& w);
}  // namespace zl
