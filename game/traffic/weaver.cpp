#include "game/traffic/weaver.hpp"

#include <cmath>
#include <string>

#include "engine/core/world.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/car.hpp"

namespace zulan {

namespace {
// The rider this near in x counts as beside it, units.
constexpr float kBeside = 3.5f;
}  // namespace

void weaver::update() {
    auto* c = object().get<car>();
    if (!c || c->index_Pos < 1) return;
    if (home < 0) {
        home = c->index_Pos;
        other = home >= 3 ? 2 : home + 1;
    }
    since_ += world().time().delta();
    if (since_ < weave_sec) return;
    const int to = c->index_Pos == home ? other : home;
    // It looks before it cuts across: never into the rider riding beside it.
    if (auto* rider = world().find_first<player>()) {
        const auto* sr = rider->sprite_render.get();
        float dx = rider->object().position().x - object().position().x;
        if (sr && sr->sorting_layer == std::to_string(to + 1) && std::abs(dx) < kBeside) return;
    }
    since_ = 0;
    c->take_lane(to);
}

void weaver::describe(zl::Describe<weaver>& d) {
    d.field("weave_sec", &weaver::weave_sec);
}

}  // namespace zulan
