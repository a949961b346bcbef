/*
 * Takes a car through one sequence, frame by frame: wait for the rider, blink, move over, then do
 * nothing more. signalling and done mark the stage, and the target lane is picked once as the
 * blinker starts, so it holds until take_lane is called.
 */
#include "game/traffic/lane_changer.hpp"

#include <cmath>

#include "engine/core/world.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/car.hpp"

namespace zulan {

namespace {
// The lamp blinks at this many flashes a second.
constexpr float kFlashesPerSec = 3;
}  // namespace

void lane_changer::start() {
    light(false);
}

void lane_changer::light(bool on) {
    if (auto* b = blinker.get()) b->color.a = on ? 1.0f : 0.0f;
}

void lane_changer::update() {
    if (done) return;
    auto* c = object().get<car>();
    if (!c) return;
    if (!signalling) {
        auto* rider = world().find_first<player>();
        if (!rider) return;
        float gap = object().position().x - rider->object().position().x;
        // A negative gap means the rider is already ahead of this car, so no signal starts.
        if (gap < 0 || gap > signal_at) return;
        // Traffic keeps to lanes 1..3: from the middle either way, from an edge inwards.
        int from = c->index_Pos;
        if (from <= 1)
            to_lane = 2;
        else if (from >= 3)
            to_lane = 2;
        else
            to_lane = world().random().range(0, 1) == 0 ? 1 : 3;
        signalling = true;
        signalled_ = 0;
    }
    signalled_ += world().time().delta();
    // The fraction is the place within one flash, lit for the first half: 0.1 s gives 0.3, lit;
    // 0.2 s gives 0.6, dark.
    light(std::fmod(signalled_ * kFlashesPerSec, 1.0f) < 0.5f);
    if (signalled_ < signal_sec) return;
    c->take_lane(to_lane);
    signalling = false;
    done = true;
    light(false);
}

void lane_changer::describe(zl::Describe<lane_changer>& d) {
    d.field("signal_at", &lane_changer::signal_at)
        .field("signal_sec", &lane_changer::signal_sec)
        .field("blinker", &lane_changer::blinker);
}

}  // namespace zulan
