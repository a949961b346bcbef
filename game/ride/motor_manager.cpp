#include "game/ride/motor_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"

namespace zulan {

namespace {
// Outfit index 0..4 -> the sprite label every resolver gets.
constexpr const char* kOutfitLabels[] = {"A", "B", "C", "D", "E"};
}  // namespace

void motor_manager::Spawn_player() {
    zl::World& w = world();
    index_motor = w.store().get_int("motor");
    if (index_motor >= 0 && index_motor < int(motors.size()) && motors[size_t(index_motor)]) {
        w.spawn(motors[size_t(index_motor)], postion_spawnmotor, 0, nullptr);
    } else {
        // A garage value without a template here: no ride rather than the wrong one.
        zl::log::error("motor_manager on \"{}\": no ride template for motor {} ({} listed)",
                       object().path(), index_motor, motors.size());
    }

    re.clear();
    for (zl::SpriteResolver* r : w.find_all<zl::SpriteResolver>())
        re.push_back(r->ref<zl::SpriteResolver>());
    id = w.store().get_int("cloths");
    if (id < 0 || id > 4) return;  // an unknown outfit keeps the template's labels
    for (auto& r : re)
        if (auto* resolver = r.get()) resolver->set_label(kOutfitLabels[id]);
}

void motor_manager::describe(zl::Describe<motor_manager>& d) {
    d.field("motors", &motor_manager::motors)
        .field("postion_spawnmotor", &motor_manager::postion_spawnmotor)
        .handler("Spawn_player", &motor_manager::Spawn_player);
}

}  // namespace zulan
