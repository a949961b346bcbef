#include "game/traffic/spawnObjects.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void spawnObjects::on_trigger_enter(zl::Collider& /*other*/) {}

void spawnObjects::Spawn_car() {}

void spawnObjects::Spawn_obstacles() {}

void spawnObjects::spawn_coin() {}

void spawnObjects::spawn_petrol() {}

void spawnObjects::Spawn_peple() {}

void spawnObjects::Spawn_police() {}

void spawnObjects::spawnpolicemoving() {}

void spawnObjects::describe(zl::Describe<spawnObjects>& d) {
    d.field("points", &spawnObjects::points)
        .field("Parent_objects", &spawnObjects::Parent_objects)
        .field("Cars", &spawnObjects::Cars)
        .field("obstacles", &spawnObjects::obstacles)
        .field("spawn_obstacle", &spawnObjects::spawn_obstacle)
        .field("coin", &spawnObjects::coin)
        .field("spawn_coin_num", &spawnObjects::spawn_coin_num)
        .field("petrol", &spawnObjects::petrol)
        .field("peple", &spawnObjects::peple)
        .field("spawn_peple", &spawnObjects::spawn_peple)
        .field("isSpawnPolice", &spawnObjects::isSpawnPolice)
        .field("Police", &spawnObjects::Police)
        .field("spawn_police", &spawnObjects::spawn_police)
        .field("isSpawnPolicemoving", &spawnObjects::isSpawnPolicemoving)
        .field("Policemoving", &spawnObjects::Policemoving)
        .field("spawn_policemoving", &spawnObjects::spawn_policemoving)
        .handler("Spawn_car", &spawnObjects::Spawn_car)
        .handler("Spawn_obstacles", &spawnObjects::Spawn_obstacles)
        .handler("spawn_coin", &spawnObjects::spawn_coin)
        .handler("spawn_petrol", &spawnObjects::spawn_petrol)
        .handler("Spawn_peple", &spawnObjects::Spawn_peple)
        .handler("Spawn_police", &spawnObjects::Spawn_police)
        .handler("spawnpolicemoving", &spawnObjects::spawnpolicemoving);
}

}  // namespace zulan
