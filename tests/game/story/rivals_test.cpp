// Rival riders on a small road: gholam's wheelie alongside the rider, naser's pins and their
// cooldown, feri's lane swaps and boxes, and the homing attacker's strike and miss.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "game/story/chock.hpp"
#include "game/story/feri.hpp"
#include "game/story/gholam.hpp"
#include "game/story/naser.hpp"
#include "tests/game/story/rival_fixture.hpp"

using namespace zulan;
using namespace zulan::test;

namespace {

// The rider stands still unless a speed is given, so in the distance tests only the rival's own
// riding changes the gap.
RoadSetup road_with(json extra, float rider_speed = 0) {
    RoadSetup s;
    s.controller = story_controller();
    s.rider_fields = {{"normal_speed", rider_speed}};
    for (auto& o : extra) s.objects.push_back(o);
    return s;
}

// Adds further root objects after the lanes and the spawner, for things that belong to no lane
// container.
json with_lanes(const json& in_lanes, json more = json::array()) {
    json all = lanes_and_spawner(in_lanes);
    for (auto& o : more) all.push_back(o);
    return all;
}

// Trigger markers on the road: an object the rival's box meets.
json thing(const std::string& name, const std::string& tag, zl::Vec2 at, const std::string& layer,
           bool sprite_on_child = false) {
    return road_thing(name, tag, at, layer, sprite_on_child);
}

// Finds the live copies of a template in the order the world is walked. Objects already being
// destroyed are left out, so a count is right even before they are gone. The box test below relies
// on the newest copy coming last.
std::vector<zl::GameObject*> copies(zl::World& w, const std::string& tpl) {
    std::vector<zl::GameObject*> out;
    w.walk([&](zl::GameObject& o) {
        if (o.template_name == tpl && !o.destroying()) out.push_back(&o);
        return true;
    });
    return out;
}

zl::Animator& anim_of(zl::GameObject& o) {
    return *o.get<zl::Animator>();
}

// --- gholam ---

TEST(Gholam, PullsAWheelieAtFifteenOnlyWhileTheRiderIsCloserThanFiveUnits) {
    // The limit is strict and works on both sides: 4.99 and -4.99 give the wheelie and speed 15,
    // while 5 and -5 stay at 12.
    struct Case {
        float dx;
        float speed;
        bool tak;
    } cases[] = {
        {5, 12, false}, {4.99f, 15, true}, {-4.99f, 15, true}, {-5, 12, false}, {30, 12, false}};
    for (const Case& c : cases) {
        Road r(
            road_with(with_lanes({{"2", {rival("gholam", {{"type", "gholam"}}, {c.dx, -1.5f})}}})));
        // One step only, because the rival rides away from the standing rider and would soon
        // change the gap under test.
        r.step();
        auto& g = *r.h().find("gholam")->get<gholam>();
        EXPECT_FLOAT_EQ(g.speed, c.speed) << c.dx;
        EXPECT_EQ(anim_of(g.object()).get_bool("tak"), c.tak) << c.dx;
    }
}

TEST(Gholam, RidesItsLaneAndDodgesTrafficByTheLaneRule) {
    // The rival starts at y -3.5 although its container is "2". Its lane must come from the
    // container (index 1, layer "2"), and the height has to follow.
    Road r(road_with(with_lanes({{"2", {rival("gholam", {{"type", "gholam"}}, {40, -3.5f})}}})));
    r.step();
    zl::GameObject& o = *r.h().find("gholam");
    auto& g = *o.get<gholam>();
    EXPECT_EQ(g.index_Pos, 1);
    EXPECT_EQ(o.get_in_children<zl::SpriteRenderer>()->sorting_layer, "2");  // its container
    const float x0 = o.position().x;
    // The glide from -3.5 to -1.5 is 2 units, 0.4 s at 5 units/s, so one second leaves time to
    // settle.
    r.run(1);
    // Glides up to lane 1's height (y -1.5) at 5 units/s and rides on at 12.
    EXPECT_NEAR(o.position().y, -1.5f, 1e-3);
    // The slack is 0.252 units, a little more than one frame of riding at 12 (0.2 at 60 frames a
    // second).
    EXPECT_NEAR(o.position().x - x0, 12 * 1.0f, 12 * 0.021f);

    // A car ahead in its own lane: it moves to the lane below ("3", index 2).
    zl::GameObject& c = r.world().create("blocker");
    c.tag = "car";
    // The tag and the collider sit on the parent while the sprite layer is on a child, so the lane
    // of a car has to be looked up below the object that was hit.
    r.world().create("look", &c).add<zl::SpriteRenderer>().sorting_layer = "2";
    c.add<zl::BoxCollider>().size = {1, 1};
    // Half a unit ahead is already an overlap: the half widths are 0.8 for the rival and 0.5 for
    // the car.
    c.set_position(o.position() + zl::Vec2{0.5f, 0});
    r.step(2);
    EXPECT_EQ(g.index_Pos, 2);
    EXPECT_EQ(o.get_in_children<zl::SpriteRenderer>()->sorting_layer, "3");
    r.run(1);
    EXPECT_NEAR(o.position().y, -2.5f, 1e-3);
}

// --- naser ---

TEST(Naser, SpeedByVariantAndDistanceToTheRider) {
    // Each variant has its own base speed, 18 or 25, and gains 1 when the rider is closer than 5
    // units on either side. Exactly 5 is not close enough.
    struct Case {
        bool isferi;
        float dx;
        float speed;
    } cases[] = {{false, 4, 19}, {false, 5, 18}, {true, -3, 26}, {true, 50, 25}};
    for (const Case& c : cases) {
        json n = {{"type", "naser"}, {"isferi", c.isferi}};
        Road r(road_with(with_lanes({{"2", {rival("naser", n, {c.dx, -1.5f})}}})));
        r.step();
        EXPECT_FLOAT_EQ(r.h().find("naser")->get<naser>()->speed, c.speed) << c.isferi << c.dx;
    }
}

struct NaserThrows : ::testing::Test {
    std::unique_ptr<Road> r;
    // Builds the road, so it has to run before pins() or any use of r. The rival starts 30 units
    // ahead in lane "3", the rider comes at 6, and first_cooldown is the wait in seconds before
    // the first throw may happen.
    void make(bool isferi, float first_cooldown, json markers) {
        RoadSetup s = road_with(with_lanes({{"3",
                                             {rival("naser",
                                                    {{"type", "naser"},
                                                     {"pin", "pin_t"},
                                                     {"isferi", isferi},
                                                     {"time_pin", first_cooldown}},
                                                    {30, -2.5f})}}},
                                           markers),
                                6);
        s.templates["pin_t"] = {
            {"name", "pin_t"},
            {"tag", "pin"},
            {"components", json::array({{{"type", "SpriteRenderer"}, {"sorting_layer", "2"}}})}};
        r = std::make_unique<Road>(s);
    }
    // A trigger strip 0.5 wide that reaches from y -5 to -2. The name is made from the whole part
    // of x, so two markers in one test need different whole numbers.
    json marker(float x) {
        return {
            {"name", "marker" + std::to_string(int(x))},
            {"position", {x, -3.5}},
            {"components",
             json::array({{{"type", "spawn_pin"}},
                          {{"type", "BoxCollider"}, {"is_trigger", true}, {"size", {0.5, 3}}}})}};
    }
    size_t pins() { return copies(r->world(), "pin_t").size(); }
};

// Checks that the cooldown runs from the last throw: a marker passed too early gives nothing, and
// a later one works again. The first pin must stay alive to the end, since the last count includes
// it.
TEST_F(NaserThrows, OneThrowPerTenSecondsHoweverManyMarkersTheRiderPasses) {
    // The rider rides at 6: markers at 0.5 s, 3.5 s and 12 s.
    make(false, 0, json::array({marker(3), marker(21), marker(72)}));
    zl::GameObject& n = *r->h().find("naser");
    ASSERT_TRUE(r->h().step_until([&] { return pins() == 1; }, 60));
    zl::GameObject* pin = copies(r->world(), "pin_t")[0];
    // The plain throw: a unit above the rival, in front of it, in the template's lane. (The rival
    // has ridden on for the rest of the frame.)
    EXPECT_NEAR(pin->position().x, n.position().x, 19 * 0.041f);
    EXPECT_NEAR(pin->position().y, n.position().y + 1, 0.11f);
    EXPECT_FLOAT_EQ(pin->z(), n.z() + 20);
    EXPECT_EQ(pin->get<zl::SpriteRenderer>()->sorting_layer, "2");
    // The story controller has a single idle state and no transitions, so nothing uses up the
    // trigger before it is read here.
    EXPECT_TRUE(anim_of(n).is_trigger_set("attack"));
    // Runs to about 4.5 s, past the marker at 3.5 s; the 8 s after that reach about 12.5 s, past
    // the one at 12 s.
    r->run(4);
    EXPECT_EQ(pins(), 1u) << "the second marker came 3 s after the first throw";
    r->run(8);
    EXPECT_EQ(pins(), 2u) << "the third marker came 11.5 s after the first throw";
}

TEST_F(NaserThrows, TheSceneCooldownHoldsTheFirstThrow) {
    // The markers are reached at 0.5 s and 2.5 s, one on each side of the 2 s wait.
    make(false, 2, json::array({marker(3), marker(15)}));
    r->run(1);
    EXPECT_EQ(pins(), 0u);
    r->run(2);  // 2.5 s: the second marker, the first throw is ready
    EXPECT_EQ(pins(), 1u);
}

TEST_F(NaserThrows, TheFastVariantAimsAtTheRidersLaneAndShouts) {
    make(true, 0, json::array());
    zl::GameObject& n = *r->h().find("naser");
    r->step();
    // Drops the sounds recorded so far, so that the voice found below can only come from this
    // attack.
    r->world().recorder().clear();
    // Called directly, with no marker and no step after it, so the pin's height can be compared
    // exactly with the rival's.
    n.get<naser>()->attack();
    ASSERT_EQ(pins(), 1u);
    zl::GameObject* pin = copies(r->world(), "pin_t")[0];
    // Unlike the plain throw, this pin starts at the rival's own height and takes the rider's
    // layer instead of the template's "2".
    EXPECT_FLOAT_EQ(pin->position().y, n.position().y);
    EXPECT_EQ(pin->get<zl::SpriteRenderer>()->sorting_layer, r->ride_layer());
    EXPECT_TRUE(r->world().recorder().played("naser_voice"));
}

// --- feri ---

struct Feri : ::testing::Test {
    std::unique_ptr<Road> r;
    void SetUp() override {
        // Speed 0 keeps the rival in place, so a test decides what it meets. It starts in the
        // lower lane, y -2.5, and the objects wait at x 60, out of its reach, each drawn in a
        // different lane.
        json f = {{"type", "feri"},  {"speed", 0},        {"pos_up", -0.5},  {"pos_down", -2.5},
                  {"scale_up", 0.8}, {"scale_down", 1.1}, {"box_", "box_t"}, {"isUp", false}};
        RoadSetup s = road_with(json::array(
            {rival("feri", f, {20, -2.5f}), thing("cone", "obstacle", {60, -2.5f}, "4"),
             thing("cone2", "obstacle", {60, -2.5f}, "1"), thing("can", "fule", {60, -2.5f}, "3"),
             thing("car", "car", {60, -2.5f}, "2", true)}));
        s.templates["box_t"] = {
            {"name", "box_t"},
            {"tag", "pin"},
            {"components",
             json::array({{{"type", "SpriteRenderer"}, {"sorting_layer", "Default"}}})}};
        r = std::make_unique<Road>(s);
        r->step();
    }
    zl::GameObject& f() { return *r->h().find("feri"); }
    bool up() { return f().get<feri>()->isUp; }
    // Makes exactly one contact: the object is put on the rival for two steps, then taken far away
    // for two more. Without the second half the boxes would still overlap, and the next meeting
    // with the same object would not be a new one. A call costs four steps of game time.
    void meet(const char* name) {
        r->h().find(name)->set_position(f().position());
        r->step(2);
        r->h().find(name)->set_position({200, -10});
        r->step(2);
    }
};

// Each swap is checked in three parts once it has had two seconds to settle: height, scale and
// sprite layer, which is "1" above and "3" below.
TEST_F(Feri, SwapsLanesAtEachCarOrObstacleInAnyLaneAndSettlesIntoIt) {
    meet("cone");  // an obstacle drawn in lane "4" still counts
    EXPECT_TRUE(up());
    r->run(2);
    EXPECT_NEAR(f().position().y, -0.5f, 1e-3);
    EXPECT_NEAR(f().local_scale().x, 0.8f, 1e-3);
    EXPECT_EQ(f().get_in_children<zl::SpriteRenderer>()->sorting_layer, "1");
    meet("can");  // a fuel can is no reason to move
    EXPECT_TRUE(up());
    meet("car");
    EXPECT_FALSE(up());
    r->run(2);
    EXPECT_NEAR(f().position().y, -2.5f, 1e-3);
    EXPECT_NEAR(f().local_scale().y, 1.1f, 1e-3);
    EXPECT_EQ(f().get_in_children<zl::SpriteRenderer>()->sorting_layer, "3");
}

// The second obstacle comes only four steps after the first and is placed wherever the rival is by
// then, so a swap may be turned round before it has settled.
TEST_F(Feri, TwoObstaclesInARowEndInTheLaneItStartedIn) {
    meet("cone");
    meet("cone2");
    EXPECT_FALSE(up());
    r->run(1);
    EXPECT_NEAR(f().position().y, -2.5f, 1e-3);
}

TEST_F(Feri, DropsBoxesOnlyOnFiveSecondTicksEachInTheLaneItLiesIn) {
    std::vector<double> drops;
    size_t seen = 0;
    int up_boxes = 0;
    // About 100 s of play, which holds some twenty ticks of 5 s. The drops are a matter of chance,
    // so the bounds further down are wide.
    for (int frame = 0; frame < 100 * 60; ++frame) {
        // Swap lanes now and then so boxes land in both.
        if (frame % 420 == 0) meet("cone");
        r->step();
        auto boxes = copies(r->world(), "box_t");
        // A higher count is taken as a new drop, and its time is noted for the tick check after
        // the loop.
        if (boxes.size() > seen) {
            seen = boxes.size();
            drops.push_back(r->world().time().time);
            zl::GameObject* b = f().get<feri>()->pins.get();
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b, boxes.back());
            EXPECT_FLOAT_EQ(b->z(), f().z() + 20);
            // The box belongs to the lane whose height is nearer, with the border at y -1.5. One
            // dropped in mid-swap at -1.2 is 0.7 from the upper lane and 1.3 from the lower, so it
            // must be drawn in "1".
            const bool upper = std::abs(b->position().y + 0.5f) < std::abs(b->position().y + 2.5f);
            EXPECT_EQ(b->get<zl::SpriteRenderer>()->sorting_layer, upper ? "1" : "3");
            up_boxes += upper;
        }
    }
    ASSERT_GE(drops.size(), 2u) << "about one tick in five drops a box";
    EXPECT_LT(drops.size(), 14u);
    EXPECT_GT(up_boxes, 0) << "no box in the upper lane";
    EXPECT_LT(up_boxes, int(drops.size())) << "no box in the lower lane";
    for (double t : drops) {
        double ticks = t / 5.0;
        // The slack is two frames, 2/60 s, divided by 5 because the times were turned into ticks.
        EXPECT_NEAR(ticks, std::round(ticks), 2.0 / 60 / 5) << t;
    }
    // The first box stays where it was drawn when the rival swaps lanes.
    zl::GameObject* first = copies(r->world(), "box_t").front();
    const std::string layer = first->get<zl::SpriteRenderer>()->sorting_layer;
    meet("cone");
    r->run(1);
    EXPECT_EQ(first->get<zl::SpriteRenderer>()->sorting_layer, layer);
    EXPECT_EQ(r->world().recorder().sounds.size() >= drops.size(), true);
}

// --- the homing attacker ---

struct Attacker : ::testing::Test {
    std::unique_ptr<Road> r;
    void SetUp() override {
        // The attacker starts 12 units ahead in the "Default" layer. One step in SetUp is enough
        // for it to take the rider's lane, so the tests begin with the lock already made.
        json c = {
            {"name", "crow"},
            {"position", {12, -1}},
            {"components", json::array({{{"type", "chock"}, {"speed", 12}},
                                        {{"type", "SpriteRenderer"}, {"sorting_layer", "Default"}},
                                        {{"type", "Animator"}, {"controller", "rider_anim"}}})}};
        r = std::make_unique<Road>(road_with(json::array({c}), 6));
        r->step();
    }
    // Gives null both when the attacker is gone and while it is being destroyed, so the tests can
    // wait for its end with one check.
    zl::GameObject* crow() {
        zl::GameObject* o = r->h().find("crow");
        return o && !o->destroying() ? o : nullptr;
    }
};

TEST_F(Attacker, LocksOnToTheRidersLaneClingsAndStunsForThreeSeconds) {
    EXPECT_EQ(crow()->get<zl::SpriteRenderer>()->sorting_layer, r->ride_layer());
    // Starts a wheelie first, so that the strike has something to break off.
    r->p().btn_click_tak1();
    ASSERT_TRUE(r->p().increaceSpeed);
    // It closes in at 12 while the rider comes at 6 (and more): well under a second.
    ASSERT_TRUE(r->h().step_until([&] { return crow()->get<chock>()->isattack; }, 60));
    EXPECT_FALSE(r->p().increaceSpeed) << "the held wheelie is let go";
    EXPECT_FALSE(r->p().enabled());
    EXPECT_TRUE(anim_of(r->ride()).get_bool("damage"));
    EXPECT_EQ(crow()->parent(), &r->ride());
    EXPECT_TRUE(anim_of(*crow()).is_trigger_set("attack"));
    const zl::Vec2 rider_at = r->ride().position();
    // The offset at the moment of the strike is kept, to show later that the attacker neither
    // slides nor jumps while it clings.
    const zl::Vec2 offset = crow()->position() - rider_at;
    // 2.9 s is just inside the three-second stun, and the 0.2 s further down goes just past it.
    r->run(2.9f);
    EXPECT_FALSE(r->p().enabled());
    EXPECT_FLOAT_EQ(r->ride().position().x, rider_at.x) << "a stunned rider stands";
    EXPECT_NEAR((crow()->position() - r->ride().position()).x, offset.x, 1e-4);
    r->run(0.2f);
    EXPECT_TRUE(r->p().enabled());
    EXPECT_FALSE(anim_of(r->ride()).get_bool("damage"));
    r->step();
    EXPECT_EQ(crow(), nullptr);
}

// The lane is taken once and not followed: after the swipe the attacker keeps its old layer, and
// that difference makes it miss.
TEST_F(Attacker, ARiderWhoChangedLanesMakesItMissAndVanish) {
    r->run(0.3f);
    r->swipe(40);  // up one lane
    ASSERT_NE(r->ride_layer(), crow()->get<zl::SpriteRenderer>()->sorting_layer);
    // 180 frames are 3 s, too short for an approach and a full stun, so vanishing in that time
    // already speaks for a miss.
    ASSERT_TRUE(r->h().step_until([&] { return crow() == nullptr; }, 180));
    EXPECT_TRUE(r->p().enabled());
    EXPECT_FALSE(anim_of(r->ride()).get_bool("damage"));
}

}  // namespace
