/*
 * Two endless routines, one for speed bumps and one for trucks, each wait, draw a number and call
 * a spawn method that flips its lane side and places something only on a draw of 0. Height,
 * sorting layer and lane warning all follow from the flipped side. The routines share timer_Spawn,
 * which works because each writes and uses it with no wait in between. Where hold is set, start()
 * also runs the base class's opening hold.
 */
#include "game/story/lvl_9.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/story/feri.hpp"

namespace zulan {

namespace {
constexpr double kBumpEverySec = 5;
constexpr double kTruckEverySec = 7;
constexpr double kWarningSec = 2;
// Bumps lie 40 units ahead; trucks start 30 units behind at 20 units/s.
constexpr float kBumpAhead = 40;
constexpr float kTruckBehind = 30;
constexpr float kTruckSpeed = 20;
constexpr float kSpawnDepth = 10;
constexpr const char* kUpperLayer = "1";
constexpr const char* kLowerLayer = "3";

// Odds of 0 or 1 give 0 without asking the generator, so that tick spawns for certain.
int draw(zl::Random& r, int odds) {
    return odds <= 1 ? 0 : r.range(0, odds - 1);
}

void set_child_active(zl::GameObject* o, size_t i, bool on) {
    if (zl::GameObject* c = o ? o->child(i) : nullptr) c->set_active(on);
}
}  // namespace

void lvl_9::start() {
    start_routine(spawn(), "spawn");
    start_routine(_Kamion(), "_Kamion");
    find_level_manager();
    // The rival may be null when the scene has no feri; the hold still runs for the rest.
    if (hold) begin_hold(world().find_first<feri>());
}

zl::Routine lvl_9::spawn() {
    for (;;) {
        co_await zl::wait(kBumpEverySec);
        timer_Spawn = draw(world().random(), random_Spawn);
        spawn_bumpspeed();
    }
}

zl::Routine lvl_9::_Kamion() {
    for (;;) {
        co_await zl::wait(kTruckEverySec);
        timer_Spawn = draw(world().random(), timer_kamion);
        Spawn_kamion();
    }
}

zl::Routine lvl_9::timer_warrnings() {
    co_await zl::wait(kWarningSec);
    // Both children go dark, so the routine need not know the lane. Its 2 s end before the next
    // truck tick, 7 s after the last.
    set_child_active(warrning_car.get(), 0, false);
    set_child_active(warrning_car.get(), 1, false);
}

void lvl_9::spawn_bumpspeed() {
    // The side flips before the draw is tested, so lanes alternate by tick, not by bump: a skipped
    // tick still uses up its side. From isup = false, the first tick sets isup to true and value_
    // to bump_up (-2.5 by default), and a bump spawned then gets layer "1".
    const bool was_up = isup;
    isup = !isup;
    value_ = was_up ? bump_down : bump_up;
    if (timer_Spawn > 0) return;
    zl::GameObject* at = point_spawn.get();
    if (!at) {
        zl::log::error("lvl_9 on \"{}\": no point_spawn, no speed bump", object().path());
        return;
    }
    const zl::Vec2 p = at->position();
    zl::GameObject* bump = world().spawn(camel, {p.x + kBumpAhead, p.y + value_}, 0);
    if (!bump) return;
    bump->set_position(bump->position(), at->z() + kSpawnDepth);
    if (auto* sr = bump->get<zl::SpriteRenderer>())
        sr->sorting_layer = isup ? kUpperLayer : kLowerLayer;
}

void lvl_9::Spawn_kamion() {
    const bool was_up = up_camion;
    up_camion = !up_camion;
    value_ = was_up ? truck_down : truck_up;
    if (timer_Spawn > 0) return;
    zl::GameObject* at = point_spawn.get();
    if (!at) {
        zl::log::error("lvl_9 on \"{}\": no point_spawn, no truck", object().path());
        return;
    }
    const zl::Vec2 p = at->position();
    zl::GameObject* truck = world().spawn(car, {p.x - kTruckBehind, p.y + value_}, 0);
    if (!truck) return;
    truck->set_position(truck->position(), at->z() + kSpawnDepth);
    if (auto* rb = truck->get<zl::Rigidbody>()) rb->set_velocity({kTruckSpeed, 0});
    // The side value_ was chosen for; the warning, the truck's sprite and this object's own direct
    // children must all take the same one.
    const bool upper = !was_up;
    warn(upper);
    const char* layer = upper ? kUpperLayer : kLowerLayer;
    if (auto* sr = truck->get_in_children<zl::SpriteRenderer>()) sr->sorting_layer = layer;
    for (auto& child : object().children())
        if (auto* sr = child->get<zl::SpriteRenderer>()) sr->sorting_layer = layer;
}

void lvl_9::warn(bool upper) {
    zl::GameObject* w = warrning_car.get();
    set_child_active(w, 0, upper);
    set_child_active(w, 1, !upper);
    start_routine(timer_warrnings(), "timer_warrnings");
}

void lvl_9::describe(zl::Describe<lvl_9>& d) {
    d.field("timer_kamion", &lvl_9::timer_kamion)
        .field("random_Spawn", &lvl_9::random_Spawn)
        .field("camel", &lvl_9::camel)
        .field("car", &lvl_9::car)
        .field("warrning_car", &lvl_9::warrning_car)
        .field("point_spawn", &lvl_9::point_spawn)
        .field("bump_up", &lvl_9::bump_up)
        .field("bump_down", &lvl_9::bump_down)
        .field("truck_up", &lvl_9::truck_up)
        .field("truck_down", &lvl_9::truck_down)
        .field("hold", &lvl_9::hold)
        .handler("spawn_bumpspeed", &lvl_9::spawn_bumpspeed)
        .handler("Spawn_kamion", &lvl_9::Spawn_kamion);
    describe_hold(d);
}

}  // namespace zulan
