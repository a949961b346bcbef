#include "game/ride/motor_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "game/catalogue/ride_catalogue.hpp"

namespace zulan {

void motor_manager::Spawn_player() {
    zl::World& w = world();
    index_motor = w.store().get_int("motor");
    // A template listed in the scene for this index wins; otherwise the catalogue's.
    zl::GameObject* ride = nullptr;
    if (index_motor >= 0 && index_motor < int(motors.size()) && motors[size_t(index_motor)])
        ride = w.spawn(motors[size_t(index_motor)], postion_spawnmotor, 0, nullptr);
    else if (const RideEntry* r = ride_entry(index_motor))
        ride = w.spawn(r->templ, postion_spawnmotor, 0, nullptr);
    if (!ride) {
        // A garage value without a ride: no ride rather than the wrong one.
        zl::log::error("motor_manager on \"{}\": no ride template for motor {}", object().path(),
                       index_motor);
    }

    re.clear();
    for (zl::SpriteResolver* r : w.find_all<zl::SpriteResolver>())
        re.push_back(r->ref<zl::SpriteResolver>());
    id = w.store().get_int("cloths");
    const OutfitEntry* outfit = outfit_entry(id);
    if (!outfit) return;  // an unknown outfit keeps the template's labels
    for (auto& r : re)
        if (auto* resolver = r.get()) resolver->set_label(std::string(outfit->label));
}

void motor_manager::describe(zl::Describe<motor_manager>& d) {
    d.field("motors", &motor_manager::motors)
        .alternatives()  // one ride shows, the garage's; its art is decoded when it spawns
        .field("postion_spawnmotor", &motor_manager::postion_spawnmotor)
        .handler("Spawn_player", &motor_manager::Spawn_player);
}

}  // namespace zulan
