/*
 * Loads a box onto the rider at start and copies the rider's sorting layer to it every frame, so
 * it follows lane changes. Without a rider it logs an error and update stays idle.
 */
#include "game/story/lvl_3.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/story/ride_cargo.hpp"

namespace zulan {

void lvl_3::start() {
    zl::GameObject* rider = ride_cargo::rider_of(world(), object().get<Gamemanager>());
    if (!rider) {
        zl::log::error("lvl_3 on \"{}\": no level manager with a rider beside it, no box",
                       object().path());
        return;
    }
    player = rider->ref();
    if (zl::GameObject* b = ride_cargo::load(world(), box, *rider, ride_cargo::Kind::Box))
        instane = b->ref();
}

void lvl_3::update() {
    zl::GameObject* b = instane.get();
    zl::GameObject* rider = player.get();
    if (!b || !rider) return;
    // The box's renderer is looked up on its root object, the rider's among its children; if
    // either is absent the layer is left alone.
    auto* mine = b->get<zl::SpriteRenderer>();
    auto* theirs = rider->get_in_children<zl::SpriteRenderer>();
    if (mine && theirs) mine->sorting_layer = theirs->sorting_layer;
}

void lvl_3::describe(zl::Describe<lvl_3>& d) {
    d.field("box", &lvl_3::box);
}

}  // namespace zulan
