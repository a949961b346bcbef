/*
 * Loads the first score level into a new harness for each test and gives access to its bike,
 * manager, images and recorded sounds. A failed load or a level without a bike ends the test in
 * SetUp, before its body runs.
 */
#pragma once
// The first score level loaded from the game's content, with handles on its bike and manager.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/score/gamemanager2.hpp"
#include "game/score/physicPlayer.hpp"

namespace score_test {

struct ScoreLevel : ::testing::Test {
    zl::testkit::Harness h;
    void SetUp() override {
        zulan::register_game_types(zl::Registry::global());
        zl::log::set_quiet(true);
        ASSERT_TRUE(h.load("score_1"));
        h.step(1);
        ASSERT_NE(bike_object(), nullptr);
    }
    void TearDown() override { zl::log::set_quiet(false); }

    // Looked up afresh on each call, because a continue or a restart replaces the bike; a pointer
    // kept across either would dangle.
    zl::GameObject* bike_object() { return h.world().find_with_tag("Player", false); }
    zulan::physicPlayer& bike() { return *bike_object()->get<zulan::physicPlayer>(); }
    zulan::gamemanager2& gm() { return *h.world().find_first<zulan::gamemanager2>(); }
    zl::Image& img(const char* name) { return *h.find(name)->get<zl::Image>(); }
    zl::Rigidbody& frame_body() { return *bike_object()->get<zl::Rigidbody>(); }
    // Counts since the recorder was last cleared.
    int played(const std::string& clip) {
        int n = 0;
        for (auto& s : h.world().recorder().sounds) n += s.clip == clip;
        return n;
    }
    // Lets the bike settle on its wheels.
    void settle() { h.step(90); }
};

}  // namespace score_test
