// The shipped content loaded once per fuzzing process, with every engine and game type
// registered and the engine's systems in a world the inputs are built into.
#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/engine_types.hpp"
#include "engine/scene/content.hpp"
#include "game/game_types.hpp"

struct ShippedContent {
    zl::ContentLibrary content;
    zl::World world;

    ShippedContent() {
        zl::register_engine_types(zl::Registry::global());
        zulan::register_game_types(zl::Registry::global());
        std::vector<std::string> errors;
        content.load(ZULAN_CONTENT_DIR, errors);
        world.set_content(&content);
        zl::install_engine_systems(world);
    }
};
