/*
 * Runs a rival on the shared lane helpers: update glides it to the lane in index_Pos and picks its
 * speed from the rider's closeness, and fixed_update drives it at that speed. Trigger contacts go
 * to the dodge helper together with the same lane index.
 */
#include "game/story/gholam.hpp"

#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"
#include "game/story/rival_lane.hpp"
#include "game/traffic/car.hpp"

namespace zulan {

namespace {
// Cruising speed and the speed of the wheelie alongside the rider, units/s.
constexpr float kCruise = 12;
constexpr float kAlongside = 15;
}  // namespace

void gholam::start() {
    SP = rival_lane::find_spawner(world());
    index_Pos = 1;
    player = rival_lane::find_rider(world());
    if (auto* a = object().get<zl::Animator>()) anim = a->ref<zl::Animator>();
    sprite_rendere = rival_lane::paint_to_parent_lane(object());
}

void gholam::update() {
    car::glide_to_lane(object(), SP.get(), index_Pos, world().time().delta());
    const bool close = rival_lane::close_to(object(), player.get());
    // One closeness test sets both the animation flag and the speed, so the wheelie and the faster
    // pace begin and end in the same frame.
    if (anim) anim->set_bool("tak", close);
    speed = close ? kAlongside : kCruise;
}

void gholam::fixed_update() {
    rival_lane::drive(object(), speed, world().time().delta());
}

void gholam::on_trigger_enter(zl::Collider& other) {
    rival_lane::dodge(object(), other.object(), index_Pos, sprite_rendere);
}

void gholam::describe(zl::Describe<gholam>& d) {
    d.field("speed", &gholam::speed).field("index_Pos", &gholam::index_Pos);
}

}  // namespace zulan
