// The players the balance tables are measured with: what they see (the screen and the HUD's
// warnings, on the first story ride and the truck ride), the human model's lateness, the wheelie
// holder's hand, and the names the command line gives them. Held fixed here so that a change to a
// policy is a change to these tests, and the tables are made again.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/game_types.hpp"
#include "game/ride/player.hpp"
#include "game/score/ScoreAutopilot.hpp"
#include "game/story/lvl_9.hpp"

using zulan::Autopilot;

namespace {

TEST(AutopilotPolicies, NamesOfTheCommandLine) {
    struct Case {
        const char* name;
        bool ok;
        float delay_sec;
        bool wheelie;
        int stay;
    };
    const Case cases[] = {
        {"autopilot", true, 0, false, -1},    {"careful", true, 0, false, -1},
        {"human:300", true, 0.3f, false, -1}, {"human:0", true, 0, false, -1},
        {"human:2000", true, 2, false, -1},   {"wheelie", true, 0, true, -1},
        {"stay:3", true, 0, false, 3},        {"human:", false, 0, false, -1},
        {"human:2001", false, 0, false, -1},  {"human:-1", false, 0, false, -1},
        {"human:30x", false, 0, false, -1},   {"stay:4", false, 0, false, -1},
        {"wheelies", false, 0, false, -1},    {"", false, 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Autopilot::Settings s;
        s.stay_lane = 2;  // untouched by a name that does not read
        EXPECT_EQ(Autopilot::parse_policy(c.name, 7, s), c.ok);
        if (!c.ok) {
            EXPECT_EQ(s.stay_lane, 2);
            continue;
        }
        EXPECT_FLOAT_EQ(s.delay_sec, c.delay_sec);
        EXPECT_EQ(s.hold_wheelie, c.wheelie);
        EXPECT_EQ(s.stay_lane, c.stay);
        EXPECT_EQ(s.noise_seed, 7u);
        // A score level knows the careful player and the human model only.
        zulan::ScoreAutopilot::Settings ss;
        bool score_ok = zulan::ScoreAutopilot::parse_policy(c.name, ss);
        EXPECT_EQ(score_ok, !c.wheelie && c.stay < 0);
        if (score_ok) {
            EXPECT_FLOAT_EQ(ss.delay_sec, c.delay_sec);
        }
    }
}

Autopilot::View open_road() {
    Autopilot::View v;
    v.found = true;
    v.lanes = 4;
    v.lane = 1;
    v.quiet_lane = 3;
    v.x0 = -1;
    v.x1 = 1;
    v.speed = 12;
    v.max_speed = 18;
    return v;
}

TEST(AutopilotPolicies, TheWheelieHolderLetsGoOnlyToBrakeChangeLanesOrCrossABump) {
    Autopilot::Settings holder;
    holder.hold_wheelie = true;
    Autopilot::Settings careful;
    struct Case {
        const char* name;
        Autopilot::View v;
        bool holder_wheelie;
        bool careful_wheelie;
    };
    Autopilot::View clear = open_road();
    clear.lane = 3;  // at home in the quiet lane
    Autopilot::View watched = clear;
    watched.police_watching = true;
    Autopilot::View car_close = clear;  // a car in the lane, time enough to leave it
    car_close.hazards.push_back({3, 14, 16, 0});
    Autopilot::View braking = clear;
    braking.braking = true;
    Autopilot::View bump_near = clear;  // 0.6 s away at the speed now
    bump_near.bumps.push_back({0, 8.5f, 9.3f, 0});
    Autopilot::View bump_far = clear;  // 2 s away
    bump_far.bumps.push_back({0, 25.3f, 26.1f, 0});
    Autopilot::View car_ahead = clear;  // 3 s away at top speed: too near for the careful start
    car_ahead.hazards.push_back({3, 55.3f, 58, 0});
    const Case cases[] = {
        {"open road", clear, true, true},
        {"a parked police car on screen", watched, true, false},
        {"a lane change", car_close, false, false},
        {"a brake", braking, false, false},
        {"a bump within a second", bump_near, false, false},
        {"a bump two seconds off", bump_far, true, false},
        {"a car three seconds off at the top", car_ahead, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Autopilot::decide(c.v, holder, true).wheelie, c.holder_wheelie);
        EXPECT_EQ(Autopilot::decide(c.v, careful, false).wheelie, c.careful_wheelie);
    }
}

// The first story ride with nothing of its own on the road: what the test puts there is all.
struct QuietRide {
    zl::testkit::Harness h;
    zulan::player* rider = nullptr;

    explicit QuietRide(const char* scene = "ride_1", uint64_t seed = 5)
        : h(ZULAN_CONTENT_DIR, seed) {
        zulan::register_game_types(zl::Registry::global());
        EXPECT_TRUE(h.load(scene));
        zl::World& w = h.world();
        for (zl::GameObject* o : w.find_all_with_tag("Respawn", true)) o->set_active(false);
        for (const char* tag : {"obstacle", "car", "turbo", "bump speed"})
            for (zl::GameObject* o : w.find_all_with_tag(tag, true)) w.destroy(*o);
        h.step(1);
        rider = w.find_first<zulan::player>();
        EXPECT_NE(rider, nullptr);
    }
    float rider_x() { return rider->object().position().x; }
    std::string rider_layer() { return rider->sprite_render->sorting_layer; }
    zl::Rect screen() {
        return zl::Camera::main(h.world())->view_rect(h.world().input().screen_size);
    }
    // A cone in the rider's lane at x.
    zl::GameObject& cone_at(float x) {
        zl::GameObject* o = h.world().spawn("obstacle_cone", {x, rider->object().position().y});
        EXPECT_NE(o, nullptr);
        o->get<zl::SpriteRenderer>()->sorting_layer = rider_layer();
        return *o;
    }
    // Frames with the pilot until a lane change past `changes`; the frame it came in, or -1.
    int frames_to_swipe(Autopilot& ap, int changes, int max_frames) {
        for (int f = 0; f < max_frames; ++f) {
            ap.step(h.world());
            if (ap.lane_changes() > changes) return f;
            h.step(1);
        }
        return -1;
    }
};

TEST(AutopilotPolicies, OfTheRoadOnlyWhatIsOnScreenIsSeen) {
    QuietRide r;
    Autopilot ap;
    ap.step(r.h.world());
    const zl::Rect s = r.screen();
    zl::GameObject& ahead = r.cone_at(s.x + s.w + 3);  // just past the right edge
    ap.step(r.h.world());
    EXPECT_TRUE(ap.view().hazards.empty());
    ahead.set_position({s.x + s.w - 0.5f, ahead.position().y});  // its near end on screen
    ap.step(r.h.world());
    ASSERT_EQ(ap.view().hazards.size(), 1u);
    EXPECT_EQ(ap.view().hazards[0].lane, ap.view().lane);
    ahead.set_position({s.x - 2, ahead.position().y});  // gone off the left edge
    ap.step(r.h.world());
    EXPECT_TRUE(ap.view().hazards.empty());
}

TEST(AutopilotPolicies, TheHudMarkersTellOfAParkedPoliceCarAheadAndOfChasersBehind) {
    struct Case {
        const char* marker;
        bool watched, chased;
    };
    for (const Case& c :
         {Case{"bg_P", true, false}, Case{"bg_W", false, true}, Case{"bg_G", false, true}}) {
        SCOPED_TRACE(c.marker);
        QuietRide r;
        Autopilot ap;
        ap.step(r.h.world());
        EXPECT_FALSE(ap.view().chased);
        EXPECT_FALSE(ap.view().police_watching);
        zl::GameObject* icon = r.h.find(c.marker);
        ASSERT_NE(icon, nullptr);
        icon->get<zl::Image>()->color = {1, 1, 1, 1};
        ap.step(r.h.world());
        EXPECT_EQ(ap.view().police_watching, c.watched);
        EXPECT_EQ(ap.view().chased, c.chased);
    }
}

TEST(AutopilotPolicies, ATruckWarningBlocksItsLaneUntilTheTruckIsSeenPassing) {
    QuietRide r("ride_11");
    zulan::lvl_9* script = r.h.world().find_first<zulan::lvl_9>(true);
    ASSERT_NE(script, nullptr);
    zl::GameObject* warning = script->warrning_car.get();
    ASSERT_NE(warning, nullptr);
    Autopilot ap;
    ap.step(r.h.world());
    EXPECT_TRUE(ap.view().hazards.empty());
    // The upper icon: the lane of layer "1" (rider lane 3); the lower one: layer "3" (lane 1).
    for (int child : {0, 1}) {
        SCOPED_TRACE(child);
        Autopilot fresh;
        warning->child(size_t(child))->set_active(true);
        fresh.step(r.h.world());
        warning->child(size_t(child))->set_active(false);
        for (int f = 0; f < 120; ++f) fresh.step(r.h.world());  // remembered once it is gone
        ASSERT_EQ(fresh.view().hazards.size(), 1u);
        const Autopilot::Thing& t = fresh.view().hazards[0];
        EXPECT_EQ(t.lane, child == 0 ? 3 : 1);
        EXPECT_LT(t.x1, fresh.view().x0);
        EXPECT_GT(t.speed, fresh.view().speed);
    }
}

TEST(AutopilotPolicies, TheHumanModelSwipesAwayLaterThanTheCarefulPlayerAndAlike) {
    auto first_swipe = [](const char* policy, uint64_t seed) {
        QuietRide r;
        Autopilot::Settings s;
        EXPECT_TRUE(Autopilot::parse_policy(policy, seed, s));
        Autopilot ap(s);
        // Home to the quiet lane first, then a cone ahead in it.
        for (int f = 0; f < 240; ++f) {
            ap.step(r.h.world());
            r.h.step(1);
        }
        const int settled = ap.lane_changes();
        r.cone_at(r.rider_x() + 40);
        int f = r.frames_to_swipe(ap, settled, 600);
        // And it does not swipe back onto the cone once past it.
        for (int k = 0; k < 120; ++k) {
            ap.step(r.h.world());
            r.h.step(1);
        }
        EXPECT_FALSE(r.rider->isfall) << policy;
        return f;
    };
    const int careful = first_swipe("autopilot", 1);
    ASSERT_GT(careful, 0);
    for (uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        const int human = first_swipe("human:300", seed);
        // 0.3 s x 0.75 to 1.5, in frames, and one frame either way.
        EXPECT_GE(human, careful + 12);
        EXPECT_LE(human, careful + 28);
        EXPECT_EQ(first_swipe("human:300", seed), human);
    }
}

TEST(AutopilotPolicies, ATruckFromBehindIsNamedThoughItHasDrivenOnWhenThePanelShows) {
    // A truck runs into the rider and drives on at 20 units a second: by the time the game-over
    // panel shows, nothing is near the rider, and only the rider's own note says what it was.
    QuietRide r("ride_11");
    Autopilot::Settings s;
    ASSERT_TRUE(Autopilot::parse_policy("stay:0", 1, s));
    Autopilot ap(s);
    for (int f = 0; f < 10; ++f) {  // to the nearest lane, then hands off
        ap.step(r.h.world());
        r.h.step(1);
    }
    zl::GameObject* truck =
        r.h.world().spawn("truck", {r.rider_x() - 8, r.rider->object().position().y});
    ASSERT_NE(truck, nullptr);
    truck->get<zl::Rigidbody>()->set_velocity({20, 0});
    for (auto* sr : truck->get_all_in_children<zl::SpriteRenderer>())
        sr->sorting_layer = r.rider_layer();
    for (int f = 0; f < 600 && ap.result() == Autopilot::Running; ++f) {
        ap.step(r.h.world());
        r.h.step(1);
    }
    EXPECT_EQ(ap.result(), Autopilot::Crash);
    EXPECT_EQ(ap.cause(), "truck");
    EXPECT_GT(truck->position().x - r.rider_x(), 2.5f);
}

TEST(AutopilotPolicies, TheScoreAutopilotSeesLateAsTheHumanModelTooAndAlikeForASeed) {
    zulan::register_game_types(zl::Registry::global());
    auto ride = [](float delay_sec) {
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, 3);
        EXPECT_TRUE(h.load("score_1"));
        zulan::ScoreAutopilot::Settings s;
        s.delay_sec = delay_sec;
        return zulan::ScoreAutopilot::play(h.world(), 3, 120, {}, s);
    };
    const auto careful = ride(0), human = ride(0.3f), again = ride(0.3f);
    EXPECT_EQ(human.line(), again.line());
    EXPECT_NE(human.frames, careful.frames) << "the same ride, played late";
    EXPECT_NE(human.result, zulan::ScoreAutopilot::Running);
}

}  // namespace
