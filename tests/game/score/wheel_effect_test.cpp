// The dust a wheel raises on landing rises where its tyre meets the ground, behind it, not in
// the air ahead of the bike.
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"

using namespace zl;

namespace {

TEST(WheelDust, RisesBehindTheWheelWhereItMeetsTheGround) {
    zulan::register_game_types(Registry::global());
    testkit::Harness h;
    ASSERT_TRUE(h.load("score_1"));
    // The bike drops onto the ground from its spawn point: each wheel lands once.
    int seen = 0;
    for (int f = 0; f < 60 && seen == 0; ++f) {
        h.step(1);
        GameObject* bike = h.world().find_with_tag("Player", false);
        ASSERT_TRUE(bike);
        GameObject* back = bike->find_child("wheel_back");
        GameObject* front = bike->find_child("wheel_front");
        ASSERT_TRUE(back && front);
        for (GameObject* d : h.world().find_all_with_tag("Untagged", false)) {
            if (d->name != "score_fx_dust") continue;
            ++seen;
            // Under the wheels' centres and no further forward than the front wheel.
            EXPECT_LT(d->position().y, back->position().y);
            EXPECT_LT(d->position().x, front->position().x);
            EXPECT_GT(d->position().x, back->position().x - 1);
        }
    }
    EXPECT_GT(seen, 0) << "no dust rose when the bike landed";
}

}  // namespace
