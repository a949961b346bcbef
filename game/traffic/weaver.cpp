#include "game/traffic/weaver.hpp"

#include "engine/core/world.hpp"
#include "game/traffic/car.hpp"

namespace zulan {

void weaver::update() {
    auto* c = object().get<car>();
    if (!c || c->index_Pos < 1) return;
    if (home < 0) {
        home = c->index_Pos;
        other = home >= 3 ? 2 : home + 1;
    }
    since_ += world().time().delta();
    if (since_ < weave_sec) return;
    since_ = 0;
    c->take_lane(c->index_Pos == home ? other : home);
}

void weaver::describe(zl::Describe<weaver>& d) {
    d.field("weave_sec", &weaver::weave_sec);
}

}  // namespace zulan
