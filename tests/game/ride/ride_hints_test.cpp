// The first ride teaches as the player meets each control: one card at a time, the ring round
// what it speaks of, the cars held back until the lane lesson, and nothing taught twice.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/registry.hpp"
#include "engine/engine_types.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/ride/ride_hints.hpp"

using namespace zl;
using zulan::ride_hints;

namespace {

struct FirstRide : ::testing::Test {
    void SetUp() override {
        register_engine_types(Registry::global());
        zulan::register_game_types(Registry::global());
    }
    testkit::Harness h;
    ride_hints* hints = nullptr;

    void start() {
        ASSERT_TRUE(h.load("ride_1"));
        h.step();
        hints = h.world().find_first<ride_hints>();
        ASSERT_NE(hints, nullptr);
    }
    zulan::player* rider() {
        auto* gm = h.world().find_first<zulan::Gamemanager>();
        return gm ? gm->player.get() : nullptr;
    }
    bool card_up() {
        GameObject* c = h.find_path("Canvas/hints/card");
        return c && c->active_in_hierarchy();
    }
    std::string words() { return h.find_path("Canvas/hints/card/words")->get<Text>()->text; }
    GameObject* ring_on() {
        for (auto* o = h.find("ring"); o && o->active_in_hierarchy();) return o->parent();
        return nullptr;
    }
    int cars() {
        int n = 0;
        for (auto& r : h.world().roots())
            r->walk([&](GameObject& o) {
                n += o.tag == "car" && o.active_in_hierarchy();
                return true;
            });
        return n;
    }
    void key(const char* k, int hold_frames = 1) {
        h.key_down(k);
        h.step(hold_frames);
        h.key_up(k);
        h.step();
    }
};

TEST_F(FirstRide, TeachesEachControlInTurnAndKeepsWhatWasLearned) {
    start();
    // This rider meets nothing on the road: the lessons are what is watched here.
    rider()->object().get<BoxCollider>()->set_enabled(false);
    EXPECT_FALSE(card_up()) << "a moment on the road first";
    ASSERT_TRUE(h.step_until([&] { return card_up(); }, 120));
    EXPECT_EQ(hints->showing(), "lanes");
    EXPECT_NE(words().find("لاین"), std::string::npos);
    key("Up");
    EXPECT_FALSE(card_up()) << "a lane change is the lane lesson done";
    EXPECT_TRUE(h.store().has("hint_lanes"));

    ASSERT_TRUE(h.step_until([&] { return card_up(); }, 600));
    EXPECT_EQ(hints->showing(), "wheelie");
    ASSERT_NE(ring_on(), nullptr);
    EXPECT_EQ(ring_on()->name, "btn_tak2");
    key("1", 10);
    EXPECT_EQ(hints->showing(), "wheelie") << "a tap is not yet a wheelie";
    key("1", 40);
    EXPECT_NE(hints->showing(), "wheelie");
    EXPECT_TRUE(h.store().has("hint_wheelie"));

    // The gauge is read, then the brake and the horn are each tried.
    ASSERT_TRUE(h.step_until([&] { return hints->showing() == "brake"; }, 900));
    EXPECT_EQ(ring_on()->name, "btn_break");
    key("B");
    ASSERT_TRUE(h.step_until([&] { return hints->showing() == "horn"; }, 900));
    key("H");
    EXPECT_TRUE(h.store().has("hint_brake"));
    EXPECT_TRUE(h.store().has("hint_horn"));
    EXPECT_TRUE(h.store().has("hint_gauge"));
    EXPECT_FALSE(card_up());
    EXPECT_EQ(h.find("ring")->parent()->name, "hints") << "the ring went home";

    // The ride again: only what is still to learn (the fuel lesson waits for a low bar).
    start();
    h.step(600);
    EXPECT_FALSE(card_up());
}

TEST_F(FirstRide, NoCarComesUntilTheLaneLessonIsDoneOrHasBeenUpAWhile) {
    // A new player who does not steer yet: no car in the first seconds of the lesson.
    start();
    ASSERT_TRUE(h.step_until([&] { return card_up(); }, 120));
    int most = 0;
    for (int i = 0; i < 5 * 60; ++i) {
        h.step();
        most = std::max(most, cars());
    }
    EXPECT_EQ(most, 0);
    EXPECT_TRUE(h.step_until([&] { return cars() > 0; }, 20 * 60)) << "then the road fills";

    // A player who learned the lanes on an earlier ride meets the cars at once.
    h.store().set_int("hint_lanes", 1);
    start();
    EXPECT_TRUE(h.step_until([&] { return cars() > 0; }, 6 * 60));
    EXPECT_NE(hints->showing(), "lanes");
}

TEST_F(FirstRide, ACrashPutsTheCardAway) {
    start();
    ASSERT_TRUE(h.step_until([&] { return card_up(); }, 120));
    rider()->isfall = true;
    h.step();
    EXPECT_FALSE(card_up());
    EXPECT_FALSE(h.store().has("hint_lanes"));
}

}  // namespace
