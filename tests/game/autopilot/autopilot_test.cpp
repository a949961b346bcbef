// The autopilot on small road scenes built in memory, and its policy on hand-made views.
//
// The road scene stands a small test controller in for the rider's behaviour (which stays
// disabled): it reads the first touch the way the rider does (a move of more than 15 px in y in
// one frame changes lane once per touch), drives forward, and crashes when it begins to overlap
// a car in its own sorting layer. So the tests see the autopilot steer only through the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/story/chock.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/lane_changer.hpp"
#include "game/traffic/motorpolice.hpp"
#include "game/traffic/stop_go.hpp"
#include "game/traffic/weaver.hpp"

using zulan::Autopilot;

namespace {

std::string layer_of_lane(int lane) {
    return std::to_string(4 - lane);
}

void set_layers(zl::GameObject& o, const std::string& layer) {
    for (auto* s : o.get_all_in_children<zl::SpriteRenderer>(true)) s->sorting_layer = layer;
}

float x_min(zl::GameObject& o) {
    auto r = o.get_in_children<zl::SpriteRenderer>()->bounds();
    return r.x;
}
float x_max(zl::GameObject& o) {
    auto r = o.get_in_children<zl::SpriteRenderer>()->bounds();
    return r.x + r.w;
}

// Moves right at a fixed speed, units/s.
struct Mover : zl::Behaviour {
    float speed = 0;
    void update() override { object().translate({speed * world().time().frame_delta, 0}); }
};

// The rider's part of the game, as far as lanes and contacts go.
struct SwipeRider : zl::Behaviour {
    zl::Ref<zulan::player> rider;
    std::vector<float> lane_y;
    bool is_up = false;
    std::set<uint64_t> touching;
    int crashes = 0;

    void update() override {
        zulan::player& p = *rider;
        if (p.isfall) return;
        zl::World& w = world();
        const float dt = w.time().frame_delta;
        const auto& touches = w.input().touches;
        if (!touches.empty()) {
            const zl::Touch& t = touches.front();
            if (t.phase == zl::TouchPhase::Ended || t.phase == zl::TouchPhase::Canceled) {
                is_up = false;
            } else if (t.phase == zl::TouchPhase::Moved && !is_up) {
                if (t.delta.y < -15) {
                    if (p.indexWaypoint > 0) --p.indexWaypoint;
                    is_up = true;
                } else if (t.delta.y > 15) {
                    if (p.indexWaypoint < int(lane_y.size()) - 1) ++p.indexWaypoint;
                    is_up = true;
                }
                p.sortlayer = 4 - p.indexWaypoint;
                set_layers(object(), std::to_string(p.sortlayer));
            }
        }
        zl::Vec2 pos = object().position();
        pos.x += p.normal_speed * dt;
        float ty = lane_y[p.indexWaypoint];
        pos.y += std::clamp(ty - pos.y, -5 * dt, 5 * dt);
        object().set_position(pos);

        // A contact begins when the boxes start to overlap; it counts in the same layer only.
        const std::string mine = p.object().get_in_children<zl::SpriteRenderer>()->sorting_layer;
        for (zl::GameObject* o : w.find_all_with_tag("car", false)) {
            bool overlap = x_max(*o) > x_min(object()) && x_min(*o) < x_max(object());
            if (!overlap) {
                touching.erase(o->id());
                continue;
            }
            if (!touching.insert(o->id()).second) continue;
            if (o->get_in_children<zl::SpriteRenderer>()->sorting_layer == mine) {
                p.isfall = true;
                ++crashes;
            }
        }
    }
};

// What the level's buttons are bound to here: counts the handlers the autopilot reaches.
struct AutopilotTestPad : zl::Behaviour {
    std::function<void(const char*)> on;
    void call(const char* h) {
        if (on) on(h);
    }
    void click_tak1() { call("btn_click_tak1"); }
    void relise_tak1() { call("btn_relise_tak1"); }
    void brake() { call("btn_Break"); }
    void ads() { call("btn_Ads"); }
    static void describe(zl::Describe<AutopilotTestPad>& d) {
        d.handler("btn_click_tak1", &AutopilotTestPad::click_tak1)
            .handler("btn_relise_tak1", &AutopilotTestPad::relise_tak1)
            .handler("btn_Break", &AutopilotTestPad::brake)
            .handler("btn_Ads", &AutopilotTestPad::ads);
    }
};

struct RoadScene {
    zl::testkit::Harness h{{}};
    zulan::Gamemanager* gm = nullptr;
    zulan::player* rider = nullptr;
    SwipeRider* controller = nullptr;
    AutopilotTestPad* pad = nullptr;

    RoadScene() {
        zulan::register_game_types(zl::Registry::global());
        if (!zl::Registry::global().find("AutopilotTestPad"))
            zl::Registry::global().add<AutopilotTestPad>("AutopilotTestPad");
        zl::World& w = h.world();
        pad = &w.create("pad").add<AutopilotTestPad>();
        // The level manager's object stays hidden: its fields are read, its frame step never runs.
        zl::GameObject& level = w.create("GameManager");
        level.set_active(false);
        gm = &level.add<zulan::Gamemanager>();
        gm->waypoints = {{0, -3.5f}, {0, -2.5f}};

        zl::GameObject& ride = w.create("ride");
        ride.set_active(false);
        ride.tag = "Player";
        ride.set_position({0, -3.5f});
        rider = &ride.add<zulan::player>();
        rider->set_enabled(false);  // the stand-in controller drives
        rider->normal_speed = 10;
        rider->Max_Speed = 14;
        zl::GameObject& body = w.create("body", &ride);
        body.add<zl::SpriteRenderer>().size = {2, 1};
        set_layers(ride, "4");
        controller = &ride.add<SwipeRider>();
        controller->rider = rider->ref<zulan::player>();
        controller->lane_y = {-3.5f, -2.5f};
        ride.set_active(true);
    }

    zl::GameObject& car_at(float x, int lane, float speed) {
        zl::GameObject& c = h.world().create("car");
        c.tag = "car";
        c.set_position({x, -3.5f + lane});
        zl::GameObject& body = h.world().create("body", &c);
        body.add<zl::SpriteRenderer>().size = {3, 1};
        set_layers(c, layer_of_lane(lane));
        c.add<Mover>().speed = speed;
        return c;
    }

    zl::Button& button(const char* handler, int list) {
        zl::GameObject& o = h.world().create(std::string("btn_") + handler);
        zl::Button& b = o.add<zl::Button>();
        zl::Binding bind;
        bind.target = pad->object().ref();
        bind.component = "AutopilotTestPad";
        bind.handler = handler;
        (list == 0 ? b.on_click : list == 1 ? b.on_press : b.on_release).push_back(bind);
        return b;
    }

    // Frames with the autopilot; true when the input ever carried a lane-change swipe.
    bool drive(Autopilot& ap, int frames) {
        bool swiped = false;
        for (int i = 0; i < frames; ++i) {
            ap.step(h.world());
            for (const zl::Touch& t : h.world().input().touches)
                if (t.phase == zl::TouchPhase::Moved && std::abs(t.delta.y) > 15) swiped = true;
            h.step();
        }
        return swiped;
    }
};

struct Road : ::testing::Test, RoadScene {};

TEST_F(Road, ACarAheadInTheRidersLaneIsAvoidedBySwipingToTheFreeLane) {
    zl::GameObject& c = car_at(30, 0, 5);
    Autopilot ap;
    bool swiped = drive(ap, 8 * 60);
    EXPECT_TRUE(swiped);
    EXPECT_EQ(ap.lane_changes(), 1);
    EXPECT_EQ(rider->indexWaypoint, 1);
    EXPECT_FALSE(rider->isfall);
    EXPECT_GT(x_min(rider->object()), x_max(c)) << "the rider has passed the car";
    EXPECT_EQ(ap.result(), Autopilot::Running);
}

// Traffic that moves across lanes is seen in the lane it goes to; a van with its lamps on as
// standing; oil and gravel as things to keep out of. Rider lane i is spawner lane 3 - i.
TEST_F(Road, TheNewRoadKindsAreSeenWhereTheyWillBe) {
    zl::log::set_quiet(true);
    struct Case {
        const char* what;
        std::function<void(zl::GameObject&)> make;  // on a car in rider lane 1, 12 ahead
        bool ghost_in_lane_0;
        float seen_speed;  // of the thing in lane 1
    };
    const Case cases[] = {
        {"plain car", [](zl::GameObject&) {}, false, 5},
        {"blinker on towards lane 0",
         [](zl::GameObject& o) {
             auto& c = o.add<zulan::lane_changer>();
             c.set_enabled(false);
             c.signalling = true;
             c.to_lane = 3;
         },
         true, 5},
        {"blinker off",
         [](zl::GameObject& o) {
             auto& c = o.add<zulan::lane_changer>();
             c.set_enabled(false);
             c.to_lane = 3;
         },
         false, 5},
        {"weaving between the two lanes",
         [](zl::GameObject& o) {
             auto& wv = o.add<zulan::weaver>();
             wv.set_enabled(false);
             wv.home = 2;
             wv.other = 3;
         },
         true, 5},
        {"van stopping",
         [](zl::GameObject& o) {
             auto& st = o.add<zulan::stop_go>();
             st.set_enabled(false);
             st.stopping = true;
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zl::GameObject& o = car_at(12, 1, 0);
        o.get<Mover>()->set_enabled(false);
        auto& traffic = o.add<zulan::car>();
        traffic.set_enabled(false);
        traffic.speed = 5;
        c.make(o);
        Autopilot ap;
        ap.step(h.world());
        bool ghost = false, real = false;
        for (const Autopilot::Thing& t : ap.view().hazards) {
            if (t.lane == 0 && t.ghost) ghost = true;
            if (t.lane == 1 && !t.ghost) {
                real = true;
                EXPECT_FLOAT_EQ(t.speed, c.seen_speed);
            }
        }
        EXPECT_TRUE(real);
        EXPECT_EQ(ghost, c.ghost_in_lane_0);
        h.world().destroy(o);
        h.step();
    }
    for (const char* tag : {"oil", "gravel"}) {
        SCOPED_TRACE(tag);
        zl::GameObject& o = h.world().create(tag);
        o.tag = tag;
        o.set_position({10, -3.5f});
        o.add<zl::SpriteRenderer>().size = {2, 0.5f};
        set_layers(o, "4");
        Autopilot ap;
        ap.step(h.world());
        ASSERT_EQ(ap.view().hazards.size(), 1u);
        EXPECT_EQ(ap.view().hazards[0].lane, 0);
        h.world().destroy(o);
        h.step();
    }
    zl::log::set_quiet(false);
}

TEST_F(Road, WithoutTheAutopilotTheSameRoadCrashes) {
    // The stand-in is strict enough to catch a missed car.
    car_at(30, 0, 5);
    h.step(8 * 60);
    EXPECT_TRUE(rider->isfall);
}

TEST_F(Road, TheAutopilotWaitsUntilTheCarIsCloseAndDoesNotWeaveOnAnEmptyRoad) {
    car_at(60, 0, 5);  // 10 s away at a closing speed of 5
    Autopilot ap;
    EXPECT_FALSE(drive(ap, 4 * 60));
    EXPECT_EQ(rider->indexWaypoint, 0);
    EXPECT_TRUE(drive(ap, 8 * 60));
    EXPECT_FALSE(rider->isfall);
}

TEST_F(Road, BothLanesBlockedCloseAheadMakesItBrake) {
    car_at(5, 0, 0);
    car_at(5, 1, 0);
    int brakes = 0;
    button("btn_Break", 0);
    pad->on = [&](const char* h) { brakes += std::string(h) == "btn_Break"; };
    Autopilot ap;
    drive(ap, 3);
    EXPECT_GE(brakes, 1);
    EXPECT_EQ(ap.lane_changes(), 0);
}

TEST_F(Road, AClearRoadHoldsTheWheelieButtonAndACarAheadLetsItGo) {
    int presses = 0, releases = 0;
    zl::Button& b = button("btn_click_tak1", 1);
    zl::Binding rel = b.on_press[0];
    rel.handler = "btn_relise_tak1";
    b.on_release.push_back(rel);
    // The rider's part: a press starts accelerating, a release ends it.
    b.press_listeners.push_back([&] {
        ++presses;
        rider->increaceSpeed = true;
    });
    b.release_listeners.push_back([&] {
        ++releases;
        rider->increaceSpeed = false;
    });
    Autopilot ap;
    drive(ap, 10);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 0);
    EXPECT_TRUE(b.pressed);
    // A car appears close ahead in both lanes: no clearance for a wheelie.
    car_at(15, 0, 0);
    car_at(15, 1, 0);
    drive(ap, 2);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(b.pressed);
}

TEST_F(Road, TheSwipeStartsBesideTheButtonsSoItReachesTheRoad) {
    // A panel over the middle of the screen, where a swipe would first go.
    zl::GameObject& canvas = h.world().create("Canvas");
    canvas.add<zl::Canvas>();
    zl::GameObject& panel = h.world().create("panel", &canvas);
    auto& rt = panel.add<zl::RectTransform>();
    rt.size_delta = {700, 500};  // of the 1280 x 720 reference: the middle and around it
    panel.add<zl::Image>();
    int clicks = 0;
    panel.add<zl::Button>().click_listeners.push_back([&] { ++clicks; });
    car_at(20, 0, 5);
    Autopilot ap;
    bool over_ui = false;
    for (int i = 0; i < 4 * 60; ++i) {
        ap.step(h.world());
        h.world().frame(1.0f / 60);
        for (const zl::Touch& t : h.world().input().touches) over_ui |= t.over_ui;
        h.world().input().begin_frame();
    }
    EXPECT_EQ(ap.lane_changes(), 1);
    EXPECT_FALSE(over_ui);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(rider->indexWaypoint, 1);
    EXPECT_FALSE(rider->isfall);
}

// --- results ---

TEST_F(Road, ResultsComeFromTheLevelManagerAndTheChasersAndNameTheirCause) {
    struct Case {
        const char* name;
        std::function<void(RoadScene&)> make;
        Autopilot::Result want;
        const char* cause;
        int chases = 0;
    };
    const std::vector<Case> cases = {
        {"victory panel shown",
         [](RoadScene& r) {
             r.gm->victory_panel = r.h.world().create("victory").ref();
             r.gm->isvictory = true;
         },
         Autopilot::Victory, ""},
        {"failure panel of a boss race",
         [](RoadScene& r) {
             r.gm->panel_Failure = r.h.world().create("failure").ref();
             r.gm->isvictory = true;
         },
         Autopilot::Failed, "rival"},
        {"fall then game-over panel",
         [](RoadScene& r) {
             r.gm->panel_gameOver = r.h.world().create("over").ref();
             r.rider->isfall = true;
             r.rider->fall_cause = "truck";
         },
         Autopilot::Crash, "truck"},
        {"a fall the game gave no cause for",
         [](RoadScene& r) {
             r.gm->panel_gameOver = r.h.world().create("over").ref();
             r.rider->isfall = true;
         },
         Autopilot::Crash, "unknown"},
        {"a fall while a homing attacker clings to the rider",
         [](RoadScene& r) {
             r.gm->panel_gameOver = r.h.world().create("over").ref();
             zl::GameObject& crow = r.h.world().create("crow", &r.rider->object());
             crow.add<zulan::chock>().isattack = true;
             r.rider->isfall = true;
             r.rider->fall_cause = "car";
         },
         Autopilot::Crash, "attacker"},
        {"caught by motor police",
         [](RoadScene& r) {
             zl::GameObject& m = r.h.world().create("motorpolice");
             m.add<zulan::motorpolice>().isfinished = true;
             r.rider->isfall = true;
             r.rider->fall_cause = "police";
         },
         Autopilot::Caught, "police", 1},
        {"out of fuel, the scene reloads",
         [](RoadScene& r) {
             r.gm->empty_fule = true;
             r.h.world().destroy(r.gm->object());
         },
         Autopilot::OutOfFuel, "fuel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoadScene r;
        Autopilot ap;
        r.drive(ap, 2);
        ASSERT_EQ(ap.result(), Autopilot::Running);
        c.make(r);
        r.drive(ap, 3);
        EXPECT_EQ(ap.result(), c.want);
        EXPECT_EQ(ap.cause(), c.cause);
        EXPECT_EQ(ap.chases(), c.chases);
    }
}

TEST_F(Road, AFallWithoutAPanelIsACrashAfterAWait) {
    Autopilot ap;
    drive(ap, 2);
    rider->isfall = true;
    drive(ap, 60);
    EXPECT_EQ(ap.result(), Autopilot::Running);
    drive(ap, 2 * 60);
    EXPECT_EQ(ap.result(), Autopilot::Crash);
}

TEST_F(Road, OutOfFuelTapsContinueOnlyWhenShownAndAffordable) {
    zl::GameObject& panel = h.world().create("Panel_ADS");
    panel.set_active(false);
    zl::Button& b = button("btn_Ads", 0);
    b.object().set_parent(&panel);
    int taps = 0;
    b.click_listeners.push_back([&] {
        ++taps;
        gm->empty_fule = false;  // the level manager's part
        h.store().set_int("coin", h.store().get_int("coin") - 200);
    });
    h.store().set_int("coin", 150);
    Autopilot ap;
    drive(ap, 2);
    gm->empty_fule = true;
    panel.set_active(true);
    drive(ap, 30);
    EXPECT_EQ(taps, 0) << "150 coins do not buy a continue";
    h.store().set_int("coin", 260);
    drive(ap, 30);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(ap.result(), Autopilot::Running);
    EXPECT_EQ(ap.coins_earned(), 260 - 200 - 150);
}

TEST_F(Road, AVictoryCountsTheWheelieCoinsItsPanelPays) {
    // One coin per 27 units of wheelie: 80 units pay 2, flown to the counter after the result.
    gm->victory_panel = h.world().create("victory").ref();
    Autopilot ap;
    drive(ap, 2);
    h.store().set_int("coin", 7);
    gm->txttak = 80;
    gm->isvictory = true;
    drive(ap, 2);
    ASSERT_EQ(ap.result(), Autopilot::Victory);
    EXPECT_EQ(ap.coins_earned(), 7 + 2);
}

TEST_F(Road, ARunStopsAtTheResultAndPrintsOneLine) {
    gm->victory_panel = h.world().create("victory").ref();
    Autopilot ap;
    zulan::AutopilotRun::Limits lim;
    lim.max_game_sec = 5;
    int frames = 0;
    auto run = zulan::AutopilotRun::play(h.world(), ap, lim, [&](zl::World&) {
        if (++frames == 90) {
            h.store().set_int("coin", 12);
            gm->isvictory = true;
        }
    });
    EXPECT_EQ(run.result, Autopilot::Victory);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.line(), "result: victory  time: 1.50  coins: 12  chases: 0");

    RoadScene other;
    Autopilot idle;
    auto capped = zulan::AutopilotRun::play(other.h.world(), idle, lim);
    EXPECT_TRUE(capped.timed_out);
    EXPECT_EQ(capped.line().rfind("result: timeout  time: 5.0", 0), 0u) << capped.line();
}

// --- the policy on its own ---

Autopilot::View road(int lanes, int lane) {
    Autopilot::View v;
    v.found = true;
    v.lanes = lanes;
    v.lane = lane;
    v.x0 = -1;
    v.x1 = 1;
    v.speed = 10;
    v.max_speed = 14;
    return v;
}
Autopilot::Thing thing(int lane, float x, float speed, float half = 1.5f) {
    Autopilot::Thing t;
    t.lane = lane;
    t.x0 = x - half;
    t.x1 = x + half;
    t.speed = speed;
    return t;
}

TEST(AutopilotPolicy, DecisionsOnHandMadeRoads) {
    struct Case {
        const char* name;
        Autopilot::View v;
        int lane;
        bool brake;
    };
    auto v_car_ahead = road(2, 0);
    v_car_ahead.hazards = {thing(0, 8, 5)};  // 1.1 s at a closing speed of 5
    auto v_far = road(2, 0);
    v_far.hazards = {thing(0, 40, 5)};
    auto v_both = road(2, 0);
    v_both.hazards = {thing(0, 5, 0), thing(1, 5, 0)};
    auto v_behind_fast = road(2, 0);
    v_behind_fast.hazards = {thing(0, 8, 5), thing(1, -6, 14)};  // lane 1 is hit from behind
    auto v_nearest = road(4, 1);
    v_nearest.hazards = {thing(1, 6, 0)};
    auto v_blocked_path = road(3, 0);
    v_blocked_path.hazards = {thing(0, 5, 0), thing(1, 0, 10)};  // lane 1 beside the rider
    auto v_fuel = road(3, 0);
    v_fuel.fuel = 0.3f;
    v_fuel.fuel_cans = {thing(2, 20, 0, 0.3f)};
    auto v_fuel_full = v_fuel;
    v_fuel_full.fuel = 0.9f;
    auto v_fuel_blocked = v_fuel;
    v_fuel_blocked.hazards = {thing(2, 12, 0)};

    const std::vector<Case> cases = {
        {"car close ahead: the free lane", v_car_ahead, 1, false},
        {"car far ahead: stay", v_far, 0, false},
        {"both lanes blocked close ahead: stay and brake", v_both, 0, true},
        {"a faster car coming from behind makes a lane unsafe", v_behind_fast, 0, false},
        {"the nearer of two free lanes, the nearest lane on a tie", v_nearest, 0, false},
        {"a lane cannot be crossed beside a car", v_blocked_path, 0, true},
        {"low fuel: the can's lane", v_fuel, 2, false},
        {"fuel enough: stay", v_fuel_full, 0, false},
        {"low fuel, something before the can: stay", v_fuel_blocked, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Autopilot::decide(c.v, Autopilot::Settings{}, false);
        EXPECT_EQ(d.target_lane, c.lane) << d.why;
        EXPECT_EQ(d.brake, c.brake) << d.why;
    }
}

// On the four-lane road traffic never enters layer "1" (lane 3): the rider rides there, and
// when low on fuel waits in the lane beside it, since a can appears only a second ahead in any
// lane.
TEST(AutopilotPolicy, TheQuietLaneIsHomeAndAMiddleLaneWhenLowOnFuel) {
    struct Case {
        const char* name;
        Autopilot::View v;
        int lane;
    };
    auto quiet = [](int lane) {
        auto v = road(4, lane);
        v.quiet_lane = 3;
        return v;
    };
    auto v_free = quiet(0);
    auto v_soon = quiet(0);
    v_soon.hazards = {thing(3, 25, 0, 0.5f)};  // 2.2 s ahead in the quiet lane
    auto v_beside = quiet(0);
    v_beside.hazards = {thing(1, 0, 10)};  // the lane on the way is taken beside the rider
    auto v_home = quiet(3);
    auto v_low_quiet = quiet(3);
    v_low_quiet.fuel = 0.4f;
    auto v_low_near = quiet(0);
    v_low_near.fuel = 0.4f;
    auto v_low_next = quiet(1);
    v_low_next.fuel = 0.4f;
    auto v_low_middle = quiet(2);
    v_low_middle.fuel = 0.4f;
    auto v_none = road(4, 0);  // a road without a quiet lane: stay

    const std::vector<Case> cases = {
        {"a free road: the quiet lane", v_free, 3},
        {"the quiet lane blocked soon: stay", v_soon, 0},
        {"a car beside on the way: stay", v_beside, 0},
        {"already there: stay", v_home, 3},
        {"low fuel in the quiet lane: the middle lane beside it", v_low_quiet, 2},
        {"low fuel in the nearest lane: not worth crossing the road", v_low_near, 0},
        {"low fuel one lane from the lane beside the quiet one: there", v_low_next, 2},
        {"low fuel in a middle lane: stay", v_low_middle, 2},
        {"no quiet lane known: stay", v_none, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Autopilot::decide(c.v, Autopilot::Settings{}, false);
        EXPECT_EQ(d.target_lane, c.lane) << d.why;
    }
}

// A can is worth a lane whose next car is close beyond it, as long as there is time to leave
// again; the closeness is judged at the speed now, the wheelie being let go for the change.
TEST(AutopilotPolicy, AFuelCanIsTakenWithTimeToLeaveItsLaneAgain) {
    auto v = road(2, 0);
    v.fuel = 0.3f;
    v.fuel_cans = {thing(1, 10, 0, 0.3f)};  // reached in 0.87 s at 10 units/s
    auto roomy = v;
    roomy.hazards = {thing(1, 16.8f, 0, 0.5f)};  // 1.5 s now, 1.07 s at the wheelie's 14
    EXPECT_EQ(Autopilot::decide(roomy, {}, true).target_lane, 1)
        << Autopilot::decide(roomy, {}, true).why;
    auto tight = v;
    tight.hazards = {thing(1, 13.8f, 0, 0.5f)};  // 1.2 s: no time to leave after the can
    EXPECT_EQ(Autopilot::decide(tight, {}, true).target_lane, 0);
}

TEST(AutopilotPolicy, WheelieOnlyWhenClearAndUnwatched) {
    Autopilot::Settings s;
    auto clear = road(2, 0);
    EXPECT_TRUE(Autopilot::decide(clear, s, false).wheelie);
    auto watched = clear;
    watched.police_watching = true;
    EXPECT_FALSE(Autopilot::decide(watched, s, true).wheelie) << "a parked police car would call";
    // 2 s of clearance at top speed: not enough to start, enough to keep, enough when chased.
    auto car = road(2, 0);
    car.hazards = {thing(0, 1 + 0.3f + 1.5f + 2 * 9, 5)};
    car.hazards.push_back(thing(1, 1 + 0.3f + 1.5f + 2 * 9, 5));
    EXPECT_FALSE(Autopilot::decide(car, s, false).wheelie);
    auto chased = car;
    chased.chased = true;
    EXPECT_TRUE(Autopilot::decide(chased, s, false).wheelie);
    auto braking = clear;
    braking.braking = true;
    EXPECT_FALSE(Autopilot::decide(braking, s, true).wheelie);
}

TEST(AutopilotPolicy, OutOfFuelBuysAContinueWithEnoughCoins) {
    auto v = road(2, 0);
    v.out_of_fuel = true;
    v.coins = 199;
    EXPECT_FALSE(Autopilot::decide(v, {}, false).tap_continue);
    v.coins = 200;
    EXPECT_TRUE(Autopilot::decide(v, {}, false).tap_continue);
    v.fallen = true;
    EXPECT_FALSE(Autopilot::decide(v, {}, false).tap_continue);
}

TEST(AutopilotPolicy, ABlockedCarIsExpectedInTheLanesItMayDodgeTo) {
    // Rider lanes 0..3 are layers "4".."1". A car in layer "4" (lane 0) behind a standing
    // obstacle goes to layer "3"; one in layer "3" to "2" or "4".
    auto v = road(4, 3);
    auto a = thing(0, 10, 6);
    a.car = true;
    auto b = thing(1, 10, 6);
    b.car = true;
    v.hazards = {a, thing(0, 14, 0), b, thing(1, 14, 0)};
    Autopilot::add_dodge_ghosts(v);
    std::multiset<int> ghost_lanes;
    for (auto& t : v.hazards)
        if (t.ghost) ghost_lanes.insert(t.lane);
    EXPECT_EQ(ghost_lanes, (std::multiset<int>{0, 1, 2}));
    // A car with nothing slower ahead stays where it is.
    auto free = road(4, 3);
    free.hazards = {a};
    Autopilot::add_dodge_ghosts(free);
    EXPECT_EQ(free.hazards.size(), 1u);
}

}  // namespace

// A boss race: while the rival is ahead (or close behind) the rider goes for turbos and takes
// shorter wheelie clearances; far ahead of it, it rides as on any level. A homing attacker
// coming head-on in the rider's lane is left by a lane change.
TEST(AutopilotPolicy, RacesTheRivalWithTurbosAndDodgesAHomingAttacker) {
    const Autopilot::Settings s;
    auto race = road(3, 0);
    race.race = true;
    race.rival_gap = 30;
    race.turbos = {thing(2, 25, 0, 0.3f)};
    EXPECT_EQ(Autopilot::decide(race, s, false).target_lane, 2) << "rival ahead: the turbo";
    auto won = race;
    won.rival_gap = -(s.race_margin + 10);
    EXPECT_EQ(Autopilot::decide(won, s, false).target_lane, 0) << "far ahead: no detour";
    auto no_race = race;
    no_race.race = false;
    EXPECT_EQ(Autopilot::decide(no_race, s, false).target_lane, 0);

    // A car 20 units ahead closing at 5: 4 s of clearance at the top speed, too short for a
    // wheelie on its own but enough when racing.
    auto wheelie = road(2, 0);
    wheelie.hazards = {thing(0, 20 + 1.5f, 10, 1.5f)};
    wheelie.race = true;
    wheelie.rival_gap = 5;
    auto calm = wheelie;
    calm.race = false;
    calm.hazards = {thing(0, 8 + 1.5f, 10, 1.5f)};  // 2 s at the top speed
    EXPECT_FALSE(Autopilot::decide(calm, s, false).wheelie);
    auto racing_close = calm;
    racing_close.race = true;
    racing_close.rival_gap = 5;
    EXPECT_TRUE(Autopilot::decide(racing_close, s, false).wheelie);

    // The attacker: 12 units ahead flying at 24 toward a rider at 10, in its lane.
    auto crow = road(3, 1);
    crow.hazards = {thing(1, 12, -24, 0.45f)};
    EXPECT_NE(Autopilot::decide(crow, s, false).target_lane, 1);
}
