/*
 * Halts a car and sends it off again by writing its speed directly. update passes through waiting,
 * braking and standing, with stopping and done marking progress; once done is set it leaves the
 * car alone.
 */
#include "game/traffic/stop_go.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/car.hpp"

namespace zulan {

void stop_go::start() {
    if (auto* h = hazards.get()) h->color.a = 0;
}

void stop_go::update() {
    auto* c = object().get<car>();
    if (!c || done) return;
    const float dt = world().time().delta();
    if (!stopping) {
        auto* rider = world().find_first<player>();
        if (!rider) return;
        float gap = object().position().x - rider->object().position().x;
        if (gap < 0 || gap > stop_at) return;
        stopping = true;
    }
    lit_ += dt;
    // Two flashes a second, each a quarter second lit and a quarter dark.
    if (auto* h = hazards.get()) h->color.a = std::fmod(lit_ * 2, 1.0f) < 0.5f ? 1.0f : 0.0f;
    if (c->speed > 0) {
        // Clamping at exactly 0 lets the next frame fall through to the standing timer; from speed
        // 6 at brake 8 that takes about 0.75 s.
        c->speed = std::max(0.0f, c->speed - brake * dt);
        return;
    }
    stood_ += dt;
    if (stood_ < wait_sec) return;
    c->speed = c->lane_speed();
    stopping = false;
    done = true;
    if (auto* h = hazards.get()) h->color.a = 0;
}

void stop_go::describe(zl::Describe<stop_go>& d) {
    d.field("stop_at", &stop_go::stop_at)
        .field("brake", &stop_go::brake)
        .field("wait_sec", &stop_go::wait_sec)
        .field("hazards", &stop_go::hazards);
}

}  // namespace zulan
