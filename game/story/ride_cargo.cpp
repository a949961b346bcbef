/*
 * Finds the rider and hangs cargo on it. load() spawns a template on the rider, moves it under the
 * rider's first child, then applies the kPlaces row of the saved motorbike and the column of the
 * kind. rider_behaviour() prefers the level manager's rider to a tagged object, and rider_of()
 * builds on it.
 */
#include "game/story/ride_cargo.hpp"

#include <array>

#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"

namespace zulan::ride_cargo {

namespace {

struct Place {
    float sx, sy;  // scale; a negative x mirrors
    float dx, dy;  // shift of the world position, units
};
// By motorbike index 0 gazi .. 9 goat: [passenger, box].
constexpr std::array<std::array<Place, 2>, 10> kPlaces{{
    {{{2, 2, -1.1f, 0}, {1.5f, 1.5f, -1.4f, 0.2f}}},
    {{{1.3f, 1.3f, -1.1f, 0}, {1, 1, -1.4f, 0}}},
    {{{1.3f, 1.3f, -1.2f, 0}, {1, 1, -1.4f, 0}}},
    {{{1.3f, 1.3f, -1.2f, 0.5f}, {1, 1, -1.4f, 0.5f}}},
    {{{1.2f, 1.2f, -1.2f, 0}, {1, 1, -1.4f, 0.3f}}},
    {{{1.5f, 1.5f, -1, 0}, {1, 1, -1, 0}}},
    {{{-2, 2, -0.9f, 0.5f}, {1.5f, 1.5f, -1.1f, 0.5f}}},
    {{{-2.6f, 2.6f, -1, 1.2f}, {-2.4f, 2.4f, -1.1f, 1.2f}}},
    {{{-2.6f, 2.6f, -0.5f, 0}, {-2, 2, -0.9f, 0}}},
    {{{2.3f, 2.3f, -1.5f, 1.1f}, {1.9f, 1.9f, -1.9f, 1.2f}}},
}};

}  // namespace

zulan::player* rider_behaviour(zl::World& w, Gamemanager* gm) {
    if (zulan::player* p = gm ? gm->player.get() : nullptr) return p;
    // A rider placed in the scene rather than spawned by the level manager.
    zl::GameObject* o = w.find_with_tag("Player", false);
    return o ? o->get<zulan::player>() : nullptr;
}

zl::GameObject* rider_of(zl::World& w, Gamemanager* gm) {
    zulan::player* p = rider_behaviour(w, gm);
    return p ? &p->object() : nullptr;
}

zl::GameObject* load(zl::World& w, const zl::TemplateRef& tpl, zl::GameObject& rider, Kind kind) {
    zl::GameObject* copy = w.spawn(tpl, &rider);
    if (!copy) return nullptr;
    // On a rider without other children the copy is itself child 0; it then stays where it was
    // spawned, since an object cannot be its own parent.
    if (zl::GameObject* first = rider.child(0); first && first != copy)
        copy->set_parent(first, true);
    // Without a store, index 0 applies; an index outside 0 to 9 skips the table and keeps the
    // scale and spot from the spawn.
    const int motor = w.has_store() ? w.store().get_int("motor") : 0;
    if (motor >= 0 && motor < int(kPlaces.size())) {
        const Place& pl = kPlaces[size_t(motor)][kind == Kind::Passenger ? 0 : 1];
        copy->set_local_scale({pl.sx, pl.sy});
        // The shift goes to the world position after the reparenting. A passenger on motor 6 gets
        // scale -2 by 2, so mirrored, and moves by -0.9 and 0.5.
        copy->set_position(copy->position() + zl::Vec2{pl.dx, pl.dy});
    }
    copy->set_position(copy->position(), 0);
    return copy;
}

}  // namespace zulan::ride_cargo
