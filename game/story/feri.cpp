/*
 * Drives a rival whose lane is the single flag isUp. Trigger contacts flip the flag, and update
 * then repaints the sprites at once while easing scale and height towards that lane's values.
 * Forward motion runs separately in fixed_update. A routine started once draws for a box drop at a
 * fixed interval and paints the box for the lane nearest to the drop.
 */
#include "game/story/feri.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/story/rival_lane.hpp"
#include "game/traffic/car.hpp"

namespace zulan {

namespace {
// Rates of the scale and height changes, fractions of the gap per second.
constexpr float kScaleRate = 3;
constexpr float kHeightRate = 7;
constexpr double kDropEverySec = 5;
// One draw in five succeeds, so with a draw every 5 s a box falls about every 25 s on average.
constexpr int kDropOdds = 5;
constexpr float kBoxDepth = 20;
constexpr const char* kUpperLayer = "1";
constexpr const char* kLowerLayer = "3";
}  // namespace

void feri::start() {
    if (auto* a = object().get<zl::Animator>()) anim = a->ref<zl::Animator>();
    if (auto* s = object().get<zl::AudioSource>()) sound_feri = s->ref<zl::AudioSource>();
    start_routine(attack(), "attack");
}

void feri::update() {
    zl::GameObject& o = object();
    const float dt = world().time().delta();
    const float target_scale = isUp ? scale_up : scale_down;
    // The cap of 1 stops a long frame from overshooting: at 0.5 s the raw factor would be 1.5.
    const float ts = std::min(1.0f, kScaleRate * dt);
    const zl::Vec2 s = o.local_scale();
    o.set_local_scale({s.x + (target_scale - s.x) * ts, s.y + (target_scale - s.y) * ts});
    car::paint_children(o, isUp ? kUpperLayer : kLowerLayer);
    const zl::Vec2 p = o.position();
    const float th = std::min(1.0f, kHeightRate * dt);
    // The height eases only from the inner side of the target: a rival already above pos_up while
    // isUp, or below pos_down otherwise, is not pulled back.
    if (isUp && p.y <= pos_up)
        o.set_position({p.x, p.y + (pos_up - p.y) * th}, o.z());
    else if (!isUp && p.y >= pos_down)
        o.set_position({p.x, p.y + (pos_down - p.y) * th}, o.z());
}

void feri::fixed_update() {
    rival_lane::drive(object(), speed, world().time().delta());
}

void feri::on_trigger_enter(zl::Collider& other) {
    const std::string& tag = other.object().tag;
    // Every matching contact flips the lane, so two in quick succession send the rival back to the
    // lane it came from.
    if (tag == "car" || tag == "obstacle") isUp = !isUp;
}

zl::Routine feri::attack() {
    for (;;) {
        co_await zl::wait(kDropEverySec);
        if (world().random().range(0, kDropOdds - 1) != 0) continue;
        if (anim) anim->set_trigger("attack");
        if (auto* s = sound_feri.get()) s->play();
        const zl::Vec2 at = object().position();
        zl::GameObject* box = world().spawn(box_, at, 0);
        // The animation and sound have already played by now; a failed spawn only skips the box
        // and the loop goes on.
        if (!box) continue;
        box->set_position(at, object().z() + kBoxDepth);
        // The box stays in the lane it lies in, the one whose height is nearer: dropped during a
        // lane change it must not follow the rival into the other lane.
        const bool upper = std::abs(at.y - pos_up) <= std::abs(at.y - pos_down);
        // With lanes at 2 and 0, a drop at height 1.2 is 0.8 from the upper and 1.2 from the
        // lower, so it gets the upper layer. A tie also goes to the upper one.
        if (auto* sr = box->get<zl::SpriteRenderer>())
            sr->sorting_layer = upper ? kUpperLayer : kLowerLayer;
        pins = box->ref();
    }
}

void feri::describe(zl::Describe<feri>& d) {
    d.field("speed", &feri::speed)
        .field("pos_up", &feri::pos_up)
        .field("pos_down", &feri::pos_down)
        .field("scale_up", &feri::scale_up)
        .field("scale_down", &feri::scale_down)
        .field("box_", &feri::box_)
        .field("isUp", &feri::isUp);
}

}  // namespace zulan
