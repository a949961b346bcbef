/*
 * Loads a passenger figure onto the rider at start, then mirrors the rider's state onto it each
 * frame: sorting layer, wheelie flag and fall. References filled in start carry the link; if the
 * rider or figure is missing, update does nothing.
 */
#include "game/story/lvl2.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/story/ride_cargo.hpp"

namespace zulan {

void lvl2::start() {
    zl::GameObject* rider = ride_cargo::rider_of(world(), object().get<Gamemanager>());
    if (!rider) {
        zl::log::error("lvl2 on \"{}\": no level manager with a rider beside it, no passenger",
                       object().path());
        return;
    }
    player = rider->ref();
    if (zl::GameObject* fig =
            ride_cargo::load(world(), enginer, *rider, ride_cargo::Kind::Passenger))
        instane = fig->ref();
    if (auto* p = rider->get<zulan::player>()) S_player = p->ref<zulan::player>();
}

void lvl2::update() {
    zl::GameObject* fig = instane.get();
    zl::GameObject* rider = player.get();
    zulan::player* p = S_player.get();
    if (!fig || !rider) return;
    auto* mine = fig->get_in_children<zl::SpriteRenderer>();
    auto* theirs = rider->get_in_children<zl::SpriteRenderer>();
    // Copied every frame because the rider can change lanes; otherwise the figure would stay drawn
    // in the old one.
    if (mine && theirs) mine->sorting_layer = theirs->sorting_layer;
    if (!p) return;
    auto* anim = fig->get_in_children<zl::Animator>();
    if (anim) anim->set_bool("statetak", p->increaceSpeed);
    // isfall can stay true for many frames, so isfall_enginer lets the trigger fire once. Nothing
    // here resets it.
    if (p->isfall && !isfall_enginer) {
        if (anim) anim->set_trigger("fall");
        isfall_enginer = true;
    }
}

void lvl2::describe(zl::Describe<lvl2>& d) {
    d.field("enginer", &lvl2::enginer);
}

}  // namespace zulan
