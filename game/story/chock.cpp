/*
 * Each frame moves the attacker straight towards the rider, then tests the distance left. Within
 * reach, matching sorting layers lead to strike, which parents it to the rider and starts the
 * timed release, while differing layers destroy it. The layer copied in start therefore decides
 * hit or miss, and isattack keeps the strike to one.
 */
#include "game/story/chock.hpp"

#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/ride/player.hpp"
#include "game/story/rival_lane.hpp"

namespace zulan {

namespace {
// Closer than this on the screen plane, it reaches the rider, units.
constexpr float kReach = 0.3f;
// Where it clings, from its place at the strike, units.
constexpr zl::Vec2 kClingShift{0.5f, 1.2f};
constexpr double kStunSec = 3;

zl::SpriteRenderer* rider_sprite(zl::GameObject* rider) {
    return rider ? rider->get_in_children<zl::SpriteRenderer>() : nullptr;
}
}  // namespace

void chock::start() {
    if (auto* a = object().get<zl::Animator>()) anim = a->ref<zl::Animator>();
    player = rival_lane::find_rider(world());
    // Locks on to the lane the rider rides in now.
    auto* mine = object().get<zl::SpriteRenderer>();
    // If either sprite is missing, no lane is copied here and update skips its lane test, so
    // reaching the rider counts as a hit.
    if (auto* theirs = rider_sprite(player.get()); mine && theirs)
        mine->sorting_layer = theirs->sorting_layer;
}

void chock::update() {
    zl::GameObject* rider = player.get();
    if (!rider) return;
    zl::GameObject& o = object();
    const zl::Vec2 to = rider->position();
    zl::Vec2 p = o.position();
    const zl::Vec2 d = to - p;
    const float len = d.length();
    const float step = speed * world().time().delta();
    // The last step lands exactly on the rider: at speed 10 and a 0.02 s frame the step is 0.2, so
    // a gap of 0.15 closes at once. The zero test keeps the division below from dividing by zero.
    p = len <= step || len == 0 ? to : p + d * (step / len);
    o.set_position(p, 0);

    if (isattack || (to - p).length() >= kReach) return;
    auto* mine = o.get<zl::SpriteRenderer>();
    auto* theirs = rider_sprite(rider);
    if (mine && theirs && mine->sorting_layer != theirs->sorting_layer) {
        world().destroy(o);  // the rider changed lanes: a miss
        return;
    }
    strike(*rider);
}

void chock::strike(zl::GameObject& rider) {
    zl::GameObject& o = object();
    o.set_parent(&rider, true);
    o.set_position(o.position() + kClingShift, 0);
    // update keeps running after the strike; a zero step leaves the attacker at its clinging
    // offset.
    speed = 0;
    if (anim) anim->set_trigger("attack");
    if (auto* p = rider.get<zulan::player>()) {
        p->btn_relise_tak1();
        p->set_enabled(false);
    }
    if (auto* a = rider.get<zl::Animator>()) a->set_bool("damage", true);
    start_routine(destroobject(), "destroobject");
    isattack = true;
}

zl::Routine chock::destroobject() {
    co_await zl::wait(kStunSec);
    // The reference is resolved again because the rider may have gone during the wait; the
    // attacker is destroyed either way.
    if (zl::GameObject* rider = player.get()) {
        if (auto* p = rider->get<zulan::player>()) p->set_enabled(true);
        if (auto* a = rider->get<zl::Animator>()) a->set_bool("damage", false);
    }
    world().destroy(object());
}

void chock::describe(zl::Describe<chock>& d) {
    d.field("speed", &chock::speed);
}

}  // namespace zulan
