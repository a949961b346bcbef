#include "game/ride/motor_manager.hpp"

namespace zulan {

void motor_manager::Spawn_player() {}

void motor_manager::describe(zl::Describe<motor_manager>& d) {
    d.field("motors", &motor_manager::motors)
        .field("postion_spawnmotor", &motor_manager::postion_spawnmotor)
        .handler("Spawn_player", &motor_manager::Spawn_player);
}

}  // namespace zulan
