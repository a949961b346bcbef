// Registers every behaviour of the game with the engine's registry.
