// The score bike: gas and reverse on the wheel motors, tilt torque, ground-hit sounds, pickups,
// the finish and the move to the next level.
#include <cmath>
#include <utility>
#include <vector>

#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "tests/game/score/score_fixture.hpp"

using namespace score_test;
using zl::WheelJoint;

namespace {

// Adds nothing to ScoreLevel; it only gives these tests a suite name apart from Finish.
struct Bike : ScoreLevel {};

TEST_F(Bike, ForwardGasDrivesBothWheelsAndRampsUntilReleased) {
    settle();
    const float normal = bike().normalSpeed;
    h.key_down("Right");
    h.step(120);  // two seconds at 60 frames per second
    // Two seconds at 100 a second give 200; one frame adds about 1.7, so the tolerance of 5
    // forgives about three frames.
    EXPECT_NEAR(bike().Speed - normal, 200, 5) << "100 degrees/s gained per second of gas";
    for (WheelJoint* j : {bike().backWheel.get(), bike().frontWheel.get()}) {
        ASSERT_NE(j, nullptr);
        EXPECT_TRUE(j->use_motor);
        // Forward gas turns the motors by minus Speed, while the reverse test expects plus.
        EXPECT_NEAR(j->motor_speed, -bike().Speed, 5);
        EXPECT_EQ(j->max_motor_torque, zulan::physicPlayer::kMaxMotorTorque);
    }
    EXPECT_GT(frame_body().velocity().x, 3) << "the bike rides forward";
    h.step(60 * 3);  // five seconds of gas in all: the ramp stops at its bound
    EXPECT_FLOAT_EQ(bike().Speed, normal + zulan::physicPlayer::kMaxSpeedGain);
    h.key_up("Right");
    // Speed falls straight back to normalSpeed instead of ramping down, so two frames are enough
    // for an exact match.
    h.step(2);
    EXPECT_EQ(bike().Speed, normal);
    EXPECT_EQ(bike().movement, 0);
    EXPECT_FALSE(bike().backWheel->use_motor) << "released: the wheels roll freely";
    EXPECT_FALSE(bike().frontWheel->use_motor);
}

TEST_F(Bike, ReverseRunsAtTheStartingSpeedAndNeverGrows) {
    settle();
    h.key_down("Left");
    h.step(120);
    EXPECT_EQ(bike().Speed, bike().normalSpeed);
    EXPECT_FLOAT_EQ(bike().backWheel->motor_speed, bike().normalSpeed);
    EXPECT_LT(frame_body().velocity().x, -1) << "the bike backs up";
}

TEST_F(Bike, TiltTurnsTheFrameOnTheGroundAndInTheAir) {
    settle();
    // Nose down is clockwise (negative degrees), nose up anticlockwise, on the ground ...
    struct Case {
        const char* key;
        float sign;
    };
    // The sign folds both directions into one check: for Down, -15 degrees/s times -1 is 15, which
    // passes the limit of 10.
    for (Case c : {Case{"Down", -1}, Case{"Up", 1}}) {
        SCOPED_TRACE(c.key);
        h.key_down(c.key);
        h.step(6);
        EXPECT_GT(c.sign * frame_body().angular_velocity(), 10);
        h.key_up(c.key);
        // A second and a half without a key lets the bike settle, so spin from one tilt does not
        // count in the next.
        h.step(90);
    }
    // ... and in the air, lifted well above the ground at rest.
    zl::GameObject& b = *bike_object();
    // The wheel positions are saved before the bike moves. Adding 12 to a position read afterwards
    // would lift a wheel twice if it had moved along with the bike.
    std::vector<std::pair<zl::GameObject*, zl::Vec2>> wheels;
    for (auto* w : {bike().backWheel.get(), bike().frontWheel.get()})
        wheels.push_back({&w->connected_body->object(), w->connected_body->object().position()});
    // Leftover motion is cleared first, so the spin measured in the air comes from the key and not
    // from the Up tilt before it.
    for (auto* rb : b.get_all_in_children<zl::Rigidbody>()) {
        rb->set_velocity({});
        rb->set_angular_velocity(0);
    }
    frame_body().set_velocity({});
    frame_body().set_angular_velocity(0);
    b.set_position(b.position() + zl::Vec2{0, 12});
    // Wheels and frame rise by the same 12 units, which keeps the joints from being stretched and
    // pulling the bike about.
    for (auto& [o, at] : wheels) o->set_position(at + zl::Vec2{0, 12});
    h.step(1);
    h.key_down("Down");
    h.step(10);
    EXPECT_LT(frame_body().angular_velocity(), -20) << "nose down in the air";
    h.key_up("Down");
}

TEST_F(Bike, HardGroundHitsPlayCrashSoundsAtTheThresholds) {
    settle();
    // Speeds at and just past each threshold, each hit repeated so the one-in-four voice
    // lines show up (or never do).
    struct Case {
        float speed;
        bool collosion;
        bool akh_possible;
        bool kamaram_possible;
    };
    // The limits are strict: 8.0 is silent and 8.01 plays collosion. Past 12 akh may join it, and
    // past 15 kamaram takes the place of akh.
    const Case cases[] = {{8.0f, false, false, false}, {8.01f, true, false, false},
                          {12.0f, true, false, false}, {12.01f, true, true, false},
                          {15.0f, true, true, false},  {15.01f, true, false, true}};
    zl::GameObject* ground = h.find("ground");
    ASSERT_NE(ground, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        h.world().recorder().sounds.clear();
        // At one chance in four, 40 hits all miss a voice line about once in 100,000 tries.
        for (int i = 0; i < 40; ++i) {
            zl::Collision hit;
            hit.other = ground;
            hit.other_tag = "ground";
            hit.relative_velocity = {0, c.speed};
            // Calling the handler directly keeps the speed exact and makes one call one hit, which
            // a simulated landing would not.
            bike().on_collision_enter(hit);
        }
        EXPECT_EQ(played("collosion"), c.collosion ? 40 : 0);
        EXPECT_EQ(played("akh") > 0, c.akh_possible);
        EXPECT_EQ(played("kamaram") > 0, c.kamaram_possible);
        if (c.akh_possible) {
            EXPECT_LT(played("akh"), 40);
        }
    }
    // Paused or won: silent.
    gm().ispused = true;
    h.world().recorder().sounds.clear();
    zl::Collision hit;
    hit.other = ground;
    hit.other_tag = "ground";
    // Twice the highest threshold, so only the pause flag can explain the silence.
    hit.relative_velocity = {0, 30};
    bike().on_collision_enter(hit);
    EXPECT_EQ(played("collosion"), 0);
}

TEST_F(Bike, FuelCanRefillsTheTankAndIsGone) {
    settle();
    img("bar_petrol").fill_amount = 0.3f;
    zl::GameObject* can = h.find("fuel");
    ASSERT_NE(can, nullptr);
    // The ref is taken while the can exists and tests false once it is gone; the raw pointer must
    // not be used after the pickup.
    auto can_ref = can->ref();
    // Put the can on the bike.
    can->set_position(bike_object()->position() + zl::Vec2{0, 0.6f});
    h.step(3);
    EXPECT_FALSE(can_ref) << "picked up";
    EXPECT_GT(img("bar_petrol").fill_amount, 0.99f);
    EXPECT_EQ(played("petrol"), 1);
}

// The finish line, a win, and what the next level is.
struct Finish : ScoreLevel {
    // Brings the finish line to the bike instead of riding there. A failed ASSERT here leaves only
    // this helper, and the calling test goes on.
    void cross_line() {
        settle();
        zl::GameObject* line = h.find("triger");
        ASSERT_NE(line, nullptr);
        line->set_position(bike_object()->position() + zl::Vec2{0, 1});
        h.step(2);
    }
};

TEST_F(Finish, FirstWinRaisesScoreLevelOnceAndLoadsTheNextLevel) {
    h.store().set_int("score_level", 1);
    const int index = h.world().scenes().active_index();
    int wins = 0;
    // Taken before the win and read soon after it, while the old level is still loaded.
    auto* gm_before = &gm();
    cross_line();
    EXPECT_TRUE(gm_before->ispused);
    EXPECT_FALSE(h.find("Panel_move")->active_self());
    EXPECT_EQ(played("victory"), 1);
    // Another collider of the bike crossing later does not report again.
    wins = played("victory");
    h.step(10);
    EXPECT_EQ(played("victory"), wins);
    h.step(60 * 3);
    EXPECT_EQ(h.store().get_int("score_level"), 2);
    EXPECT_TRUE(h.store().has("indexScean" + std::to_string(index)));
    EXPECT_EQ(h.world().scenes().active_index(), index + 1);
}

TEST_F(Finish, SecondWinMovesOnWithoutRaisingScoreLevel) {
    const int index = h.world().scenes().active_index();
    h.store().set_int("score_level", 5);
    // The stored key marks this level as already won, the same key the first win is expected to
    // leave behind.
    h.store().set_int("indexScean" + std::to_string(index), 0);
    cross_line();
    h.step(60 * 3 + 2);
    EXPECT_EQ(h.store().get_int("score_level"), 5);
    EXPECT_EQ(h.world().scenes().active_index(), index + 1);
}

TEST_F(Finish, TheWinThatOpensEverythingReturnsToTheHub) {
    // With no indexScean key stored this counts as a first win, and it lifts score_level from 20
    // to 21, past the last of the twenty levels.
    h.store().set_int("score_level", 20);
    cross_line();
    h.step(60 * 3 + 2);
    EXPECT_EQ(h.store().get_int("score_level"), 21);
    EXPECT_EQ(h.world().scenes().active_name(), "menu_scores");
}

TEST_F(Finish, WinningTheLastLevelAgainReturnsToTheHubNotTheSceneAfterIt) {
    ASSERT_TRUE(h.load("score_20"));
    h.step(1);
    const int index = h.world().scenes().active_index();
    // Without a scene after score_20, the test could not tell a return to the hub from having
    // nowhere else to go.
    ASSERT_TRUE(h.world().content().scene_by_index(index + 1)) << "a scene follows score_20";
    h.store().set_int("score_level", 21);
    h.store().set_int("indexScean" + std::to_string(index), 0);
    cross_line();
    h.step(60 * 3 + 2);
    EXPECT_EQ(h.store().get_int("score_level"), 21);
    EXPECT_EQ(h.world().scenes().active_name(), "menu_scores");
}

}  // namespace
