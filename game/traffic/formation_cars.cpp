/*
 * Waits for the rider to come near the marker, then spawns the whole group once and hands each
 * vehicle to the normal traffic code. The three lists are matched by position, and an entry that
 * cannot be placed is skipped without stopping the rest.
 */
#include "game/traffic/formation_cars.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/spawnObjects.hpp"

namespace zulan {

void formation_cars::update() {
    if (woken) return;
    auto* rider = world().find_first<player>();
    if (!rider) return;
    const float x = object().position().x;
    // With the marker at x 100 and wake_ahead 45, the group starts once the rider reaches x 55.
    if (rider->object().position().x + wake_ahead < x) return;
    // Set before the spawner lookup, so a scene without a spawner is not searched again every
    // frame.
    woken = true;
    auto* sp = world().find_first<spawnObjects>();
    if (!sp) return;
    for (size_t i = 0; i < cars.size(); ++i) {
        // A list shorter than cars falls back to lane 2 and offset 0.
        int lane = i < lanes.size() ? lanes[i] : 2;
        float dx = i < offsets.size() ? offsets[i] : 0;
        if (lane < 1 || lane >= int(sp->points.size()) || lane >= int(sp->Parent_objects.size())) {
            zl::log::error("formation_cars on \"{}\": no traffic lane {}", object().path(), lane);
            continue;
        }
        zl::GameObject* point = sp->points[size_t(lane)].get();
        zl::GameObject* parent = sp->Parent_objects[size_t(lane)].get();
        if (!point || !parent) continue;
        zl::GameObject* copy = world().spawn(cars[i], {x + dx, point->position().y});
        if (!copy) continue;
        copy->set_position(copy->position(), 0);
        car* c = copy->get<car>();
        if (!c) continue;
        // Lane index and parent must both be set before insialize, which takes the speed from one
        // and the layer name from the other.
        c->index_Pos = lane;
        copy->set_parent(parent, true);
        c->insialize();
    }
}

void formation_cars::describe(zl::Describe<formation_cars>& d) {
    d.field("cars", &formation_cars::cars)
        .field("lanes", &formation_cars::lanes)
        .field("offsets", &formation_cars::offsets)
        .field("wake_ahead", &formation_cars::wake_ahead);
}

}  // namespace zulan
