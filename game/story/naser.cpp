#include "game/story/naser.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"
#include "game/story/rival_lane.hpp"
#include "game/traffic/car.hpp"

namespace zulan {

namespace {
// Speeds, units/s: [isferi][alongside the rider].
constexpr float kSpeeds[2][2] = {{18, 19}, {25, 26}};
// Seconds between two throws.
constexpr float kThrowCooldown = 10;
// A pin lies this far in front of the road art, so the road never hides it.
constexpr float kPinDepth = 20;
// The plain throw lands a unit above the rival.
constexpr float kPlainThrowRise = 1;
}  // namespace

void naser::start() {
    if (auto* a = object().get<zl::Animator>()) anim = a->ref<zl::Animator>();
    player = rival_lane::find_rider(world());
    SP = rival_lane::find_spawner(world());
    index_Pos = 1;
    sprite_rendere = rival_lane::paint_to_parent_lane(object());
}

void naser::update() {
    const float dt = world().time().delta();
    car::glide_to_lane(object(), SP.get(), index_Pos, dt);
    if (time_pin >= 0) time_pin -= dt;
    speed = kSpeeds[isferi ? 1 : 0][rival_lane::close_to(object(), player.get()) ? 1 : 0];
}

void naser::fixed_update() {
    rival_lane::drive(object(), speed, world().time().delta());
}

void naser::on_trigger_enter(zl::Collider& other) {
    // Cars and obstacles alike: the lane rule tests the tag and the layer of what was met.
    rival_lane::dodge(object(), other.object(), index_Pos, sprite_rendere);
}

void naser::attack() {
    if (time_pin > 0) return;
    if (anim) anim->set_trigger("attack");
    const zl::Vec2 at = object().position();
    const float z = object().z() + kPinDepth;
    if (!isferi) {
        if (zl::GameObject* p = world().spawn(pin, {at.x, at.y + kPlainThrowRise}, 0))
            p->set_position(p->position(), z);
    } else {
        if (auto* voice = object().get<zl::AudioSource>()) voice->play();
        if (zl::GameObject* p = world().spawn(pin, at, 0)) {
            p->set_position(at, z);
            // Aimed: the pin lies in the lane the rider rides in now.
            zl::GameObject* rider = player.get();
            auto* theirs = rider ? rider->get_in_children<zl::SpriteRenderer>() : nullptr;
            auto* mine = p->get<zl::SpriteRenderer>();
            if (theirs && mine) mine->sorting_layer = theirs->sorting_layer;
        }
    }
    time_pin = kThrowCooldown;
}

void naser::describe(zl::Describe<naser>& d) {
    d.field("pin", &naser::pin)
        .field("time_pin", &naser::time_pin)
        .field("isferi", &naser::isferi)
        .handler("attack", &naser::attack);
}

}  // namespace zulan
