// Coins in motion: road coins taken in the rider's lane fly to the coin icon, victory coins pop up
// one by one and count into the panel, and the near-miss text pops, rises and fades.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animation_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/scene_builder.hpp"
#include "engine/testing/harness.hpp"
#include "engine/text/digits.hpp"
#include "engine/tween/easing.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/CoinV.hpp"
#include "game/ride/coin_collostion.hpp"
#include "game/ride/moeetxt.hpp"
#include "game/ride/sound_manager.hpp"

using namespace zl;
using json = nlohmann::json;

namespace {

constexpr float kFrame = 1.0f / 60;

json effect(const char* name, const char* clip) {
    return {{"name", name}, {"clip", clip}, {"volome", 1}, {"loop", false}};
}

struct CoinTest : ::testing::Test {
    testkit::Harness h{{}};
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        log::set_quiet(true);  // no clips or sprites on disk
        json shaker = {{"parameters", {{{"name", "shake"}, {"type", "trigger"}}}},
                       {"default_state", "idle"},
                       {"states",
                        {{{"name", "idle"}, {"clip", {{"frames", {"icon"}}}}},
                         {{"name", "shake"}, {"clip", {{"frames", {"icon_shake"}}}}}}},
                       {"transitions",
                        {{{"from", "any"},
                          {"to", "shake"},
                          {"conditions", {{{"parameter", "shake"}, {"value", true}}}}}}}};
        ASSERT_TRUE(h.world().system<AnimationSystem>()->controllers().add("shaker", shaker));
        h.content().add_template("sparkle", {{"name", "sparkle"}});
        h.content().add_template("coin",
                                 {{"name", "coin"},
                                  {"components",
                                   {{{"type", "SpriteRenderer"}, {"sorting_layer", "2"}},
                                    {{"type", "coin_collostion"}, {"effect_coin", "sparkle"}}}}});
        h.content().add_template(
            "coinv",
            {{"name", "CoinV"}, {"components", {{{"type", "CoinV"}, {"Scale_", {2, 2}}}}}});
        h.store().set_int("music", 1);
    }
    void TearDown() override { log::set_quiet(false); }

    // A ride scene: sound manager, the display's coin icon at `icon_at`, the victory panel's
    // counter and its icon, and the rider (tagged "Player") whose sprite is on a child in lane
    // "2". Objects named in `leave_out` are not made.
    void load(Vec2 icon_at = {30, 4}, std::vector<std::string> leave_out = {}) {
        auto keep = [&](const char* n) {
            for (auto& l : leave_out)
                if (l == n) return false;
            return true;
        };
        json objects = json::array();
        objects.push_back({{"name", "Sounds"},
                           {"components",
                            {{{"type", "sound_manager"},
                              {"sounds", {effect("coin", "coin_fx")}},
                              {"dialogs", {effect("coin1", "coin_v1"), effect("coin2", "coin_v2")}},
                              {"musics", json::array()}}}}});
        if (keep("coin_BG"))
            objects.push_back({{"name", "coin_BG"},
                               {"position", {icon_at.x, icon_at.y}},
                               {"components", {{{"type", "Animator"}, {"controller", "shaker"}}}}});
        if (keep("txt_coinV"))
            objects.push_back({{"name", "txt_coinV"},
                               {"position", {5, 2}},
                               {"components", {{{"type", "Text"}}}}});
        if (keep("coin_BGV"))
            objects.push_back({{"name", "coin_BGV"},
                               {"components", {{{"type", "Animator"}, {"controller", "shaker"}}}}});
        objects.push_back(
            {{"name", "rider"},
             {"tag", "Player"},
             {"components", {{{"type", "BoxCollider"}}}},
             {"children",
              {{{"name", "body"},
                {"components", {{{"type", "SpriteRenderer"}, {"sorting_layer", "2"}}}}}}}});
        h.content().add_scene("ride", {{"format", 1}, {"objects", objects}});
        ASSERT_TRUE(h.load("ride"));
        h.world().recorder().clear();
    }
    Collider& rider() { return *h.find("rider")->get<Collider>(); }
    // A road coin in the given lane, started.
    zulan::coin_collostion& coin(Vec2 at, const char* lane = "2") {
        GameObject* o = h.world().spawn("coin", at);
        o->get<SpriteRenderer>()->sorting_layer = lane;
        h.step();
        return *o->get<zulan::coin_collostion>();
    }
    int plays(const std::string& clip) {
        int n = 0;
        for (auto& s : h.world().recorder().sounds) n += s.clip == clip;
        return n;
    }
    bool shaken(const char* name) { return h.find(name)->get<Animator>()->is_in_state("shake"); }
};

// --- road coins ---

TEST_F(CoinTest, ACoinInTheRidersLaneIsTakenAndFliesToTheIcon) {
    load({30, 4});
    auto& c = coin({10, -1.5f});
    GameObject& o = c.object();
    o.set_local_z(2);
    ASSERT_EQ(c.target.get(), h.find("coin_BG"));

    c.on_trigger_enter(rider());
    EXPECT_TRUE(c.canmove);
    EXPECT_EQ(plays("coin_fx"), 1);
    // 40 units a second straight at the icon, flat on z 0.
    h.step();
    float dist = std::hypot(30 - 10.0f, 4 + 1.5f);
    Vec2 dir{20 / dist, 5.5f / dist};
    EXPECT_NEAR(o.position().x, 10 + dir.x * 40 * kFrame, 1e-4f);
    EXPECT_NEAR(o.position().y, -1.5f + dir.y * 40 * kFrame, 1e-4f);
    EXPECT_FLOAT_EQ(o.z(), 0);
    EXPECT_FALSE(shaken("coin_BG"));

    // (dist - 0.5) / (40 / 60) = 30.4 frames to come within half a unit: gone in the 31st.
    Ref<GameObject> alive = o.ref();
    h.step(29);
    EXPECT_TRUE(alive);
    EXPECT_EQ(h.world().find_including_inactive("sparkle"), nullptr);
    h.step(1);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(shaken("coin_BG"));
    GameObject* sparkle = h.world().find_including_inactive("sparkle");
    ASSERT_NE(sparkle, nullptr);
    EXPECT_LT(std::hypot(sparkle->position().x - 30, sparkle->position().y - 4), 0.5f);
    EXPECT_FLOAT_EQ(sparkle->rotation(), 0);
    Ref<GameObject> spark = sparkle->ref();
    h.step(58);
    EXPECT_TRUE(spark);
    h.step(3);
    EXPECT_FALSE(spark) << "the sparkle goes after 1 s";
}

TEST_F(CoinTest, OnlyTheRiderInTheSameLaneTakesACoin) {
    load();
    auto& other_lane = coin({10, -2.5f}, "3");
    other_lane.on_trigger_enter(rider());
    // A car in the coin's own lane is no rider.
    GameObject& car = h.world().create("car");
    car.tag = "car";
    car.add<SpriteRenderer>().sorting_layer = "2";
    auto& car_box = car.add<BoxCollider>();
    auto& same_lane = coin({12, -1.5f});
    same_lane.on_trigger_enter(car_box);
    // The rider without any sprite has no lane.
    h.find("rider")->find_child("body")->set_active(false);
    same_lane.on_trigger_enter(rider());

    h.step(60);
    EXPECT_FALSE(other_lane.canmove);
    EXPECT_FALSE(same_lane.canmove);
    EXPECT_FLOAT_EQ(other_lane.object().position().x, 10) << "passed through, still on the road";
    EXPECT_EQ(plays("coin_fx"), 0);
}

TEST_F(CoinTest, AFlyingCoinFollowsTheIconAndCountsOnlyOnce) {
    load({30, 4});
    auto& c = coin({10, 0});
    c.on_trigger_enter(rider());
    h.step(5);
    c.on_trigger_enter(rider());  // the rider touches it again on its way
    EXPECT_EQ(plays("coin_fx"), 1);
    // The icon moves with the view; the coin chases where it is now.
    h.find("coin_BG")->set_position({-20, 4});
    Ref<GameObject> alive = c.object().ref();
    ASSERT_TRUE(h.step_until([&] { return !alive; }, 120));
    GameObject* sparkle = h.world().find_including_inactive("sparkle");
    ASSERT_NE(sparkle, nullptr);
    EXPECT_LT(std::hypot(sparkle->position().x + 20, sparkle->position().y - 4), 0.5f);
}

TEST_F(CoinTest, OneCoinInTwentySaysAVoiceLine) {
    load();
    int lines = 0;
    for (int i = 0; i < 120; ++i) {
        auto& c = coin({10, 0});
        // The coin draws its two numbers right at the contact: replay them on a copy.
        Random replay = h.world().random();
        int odds = replay.range(0, 19);
        int line = replay.range(1, 2);
        h.world().recorder().clear();
        c.on_trigger_enter(rider());
        std::vector<std::string> heard;
        for (auto& s : h.world().recorder().sounds) heard.push_back(s.clip);
        if (odds == 0) {
            ++lines;
            EXPECT_EQ(heard,
                      (std::vector<std::string>{"coin_fx", line == 1 ? "coin_v1" : "coin_v2"}));
        } else {
            EXPECT_EQ(heard, std::vector<std::string>{"coin_fx"});
        }
        h.world().destroy_immediate(c.object());
    }
    EXPECT_GT(lines, 0) << "the seed should give at least one voice line in 120 coins";
}

TEST_F(CoinTest, WithoutTheIconATakenCoinStaysWhereItIs) {
    load({}, {"coin_BG"});
    auto& c = coin({10, 0});
    c.on_trigger_enter(rider());
    EXPECT_EQ(plays("coin_fx"), 1);
    h.step(30);
    EXPECT_FLOAT_EQ(c.object().position().x, 10);
}

TEST_F(CoinTest, TheRiderPassingThroughCollectsItsLaneOnly) {
    load({30, 4});
    auto* body = h.find("rider");
    auto& rb = body->add<Rigidbody>();
    rb.set_body_type(RigidbodyType::Kinematic);
    for (float y : {0.0f, -1.0f}) {
        GameObject* o = h.world().spawn("coin", {5, y});
        o->get<SpriteRenderer>()->sorting_layer = y == 0 ? "2" : "3";
        o->add<BoxCollider>().set_trigger(true);
    }
    h.step();
    std::vector<zulan::coin_collostion*> coins = h.world().find_all<zulan::coin_collostion>();
    ASSERT_EQ(coins.size(), 2u);
    Ref<GameObject> mine = coins[0]->object().ref(), other = coins[1]->object().ref();
    for (int i = 0; i < 60; ++i) {
        body->translate({0.2f, 0});
        h.step(1, 0.02f);
    }
    EXPECT_FALSE(mine) << "taken, flown to the icon and gone";
    EXPECT_EQ(plays("coin_fx"), 1);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->get<zulan::coin_collostion>()->canmove);
    EXPECT_FLOAT_EQ(other->position().x, 5);
}

// --- victory coins ---

struct VictoryCoin : CoinTest {
    // Made the way the level manager makes them: the delay is set before the coin joins.
    GameObject& spawn(float dealy, Vec2 at = {0, 0}) {
        auto o = SceneBuilder(h.world()).instantiate(*h.content().find_template("coinv"));
        o->get<zulan::CoinV>()->Dealy = dealy;
        o->set_position(at);
        return h.world().attach(std::move(o));
    }
};

TEST_F(VictoryCoin, WithNoDelayItGrowsAtOnceFliesAndCountsWhereItLands) {
    load();
    h.store().set_int("coin", 10);
    GameObject& c = spawn(0, {-3, 0});
    EXPECT_EQ(c.get<zulan::CoinV>()->target.get(), h.find("txt_coinV"));
    h.step();  // the tweens' first update takes no time
    h.step(30);
    // The grow decides from the first frame: from full scale 1 to 2, never toward 0.
    EXPECT_NEAR(c.local_scale().x, 1 + ease(Ease::OutElastic, 0.5f), 1e-3f);
    h.step(30);  // grown: it sets off, not paid yet
    EXPECT_NEAR(c.local_scale().x, 2, 1e-4f);
    EXPECT_EQ(h.store().get_int("coin"), 10);
    EXPECT_EQ(plays("coin_fx"), 0);

    // Two seconds to the counter at (5, 2), out-elastic; paid as it lands, then gone.
    Ref<GameObject> alive = c.ref();
    h.step(59);
    EXPECT_NEAR(c.position().x, -3 + 8 * ease(Ease::OutElastic, 0.5f), 0.05f);
    EXPECT_NEAR(c.position().y, 2 * ease(Ease::OutElastic, 0.5f), 0.05f);
    h.step(58);
    EXPECT_TRUE(alive);
    EXPECT_EQ(h.store().get_int("coin"), 10);
    h.step(3);
    EXPECT_FALSE(alive);
    EXPECT_EQ(h.store().get_int("coin"), 11);
    EXPECT_EQ(plays("coin_fx"), 1);
    EXPECT_EQ(h.find("txt_coinV")->get<Text>()->text, fa_number(11));
    h.step();
    EXPECT_TRUE(shaken("coin_BGV"));
}

TEST_F(VictoryCoin, ALongDelayShrinksToNothingBeforeGrowing) {
    load();
    GameObject& c = spawn(1.5f);
    h.step();
    h.step(30);
    EXPECT_NEAR(c.local_scale().x, 1 - ease(Ease::InElastic, 0.5f), 1e-3f);
    h.step(40);  // 1.17 s: the shrink is over
    EXPECT_NEAR(c.local_scale().x, 0, 1e-4f);
    h.step(50);  // 2.0 s: half a second into the grow, from nothing
    EXPECT_NEAR(c.local_scale().x, 2 * ease(Ease::OutElastic, 0.5f), 1e-2f);
    h.step(140);  // 4.33 s: grown at 2.5 s, still in its two seconds of flight
    EXPECT_EQ(plays("coin_fx"), 0);
    h.step(12);
    EXPECT_EQ(plays("coin_fx"), 1);
}

TEST_F(VictoryCoin, StaggeredCoinsCountUpOneByOneAsTheyLand) {
    load();
    h.store().set_int("coin", 40);
    for (int k = 0; k < 4; ++k) spawn(float(k) * 0.125f);
    h.world().recorder().clear();
    std::vector<std::string> shown;
    std::vector<uint64_t> frames;
    h.step(240);
    for (auto& t : h.world().recorder().texts)
        if (t.object == "txt_coinV") {
            shown.push_back(t.text);
            frames.push_back(t.frame);
        }
    EXPECT_EQ(shown, (std::vector<std::string>{fa_number(41), fa_number(42), fa_number(43),
                                               fa_number(44)}));
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR(double(frames[i] - frames[i - 1]), 7.5, 1.0) << "0.125 s apart";
    EXPECT_EQ(h.store().get_int("coin"), 44);
}

TEST_F(VictoryCoin, WithoutTheCounterTheCoinStillCounts) {
    load({30, 4}, {"txt_coinV", "coin_BGV"});
    GameObject& c = spawn(0);
    Ref<GameObject> alive = c.ref();
    h.step(62);
    EXPECT_EQ(h.store().get_int("coin"), 1);
    EXPECT_EQ(plays("coin_fx"), 1);
    h.step();
    EXPECT_FALSE(alive);
}

// --- the near-miss text ---

struct NearMissText : CoinTest {
    GameObject* label = nullptr;
    RectTransform* rt = nullptr;
    Text* text = nullptr;
    void make() {
        GameObject& o = h.world().create("moeetxt");
        o.set_active(false);
        rt = &o.add<RectTransform>();
        text = &o.add<Text>();
        text->color.a = 0;
        o.set_local_scale({0.3f, 0.3f});
        o.add<zulan::moeetxt>();
        label = &o;
    }
    void show() {
        label->set_active(true);
        h.step();  // the tweens' first update takes no time
    }
};

TEST_F(NearMissText, PopsRisesFadesAndHides) {
    make();
    show();
    h.step(6);  // 0.1 s: in, at -66
    EXPECT_NEAR(text->color.a, 1, 1e-4f);
    EXPECT_NEAR(rt->anchored_position.y, -66, 1e-3f);
    EXPECT_LT(std::abs(label->local_scale().x - 1), 0.7f);
    h.step(6);  // 0.2 s: full size, the rise begins
    EXPECT_NEAR(label->local_scale().x, 1, 1e-4f);
    h.step(9);  // 0.35 s: halfway up, out-quad
    EXPECT_NEAR(rt->anchored_position.y, -66 + 216 * ease(Ease::OutQuad, 0.5f), 2);
    EXPECT_NEAR(text->color.a, 1, 1e-4f);
    h.step(9);  // 0.5 s: at 150, the fade begins
    EXPECT_NEAR(rt->anchored_position.y, 150, 1e-3f);
    h.step(15);  // 0.75 s: half faded
    EXPECT_NEAR(text->color.a, 0.5f, 0.05f);
    EXPECT_TRUE(label->active_self());
    h.step(16);
    EXPECT_NEAR(text->color.a, 0, 1e-4f);
    EXPECT_FALSE(label->active_self()) << "hidden, ready for the next near miss";

    // The next near miss runs it all again from where it ended.
    show();
    h.step(6);
    EXPECT_NEAR(text->color.a, 1, 1e-4f);
    EXPECT_NEAR(rt->anchored_position.y, -66, 1e-3f);
}

TEST_F(NearMissText, ANearMissWhileShownDoesNotRestartIt) {
    make();
    show();
    h.step(40);
    label->set_active(true);  // another near miss
    h.step(21);
    EXPECT_FALSE(label->active_self()) << "ends on the first showing's time";
}

TEST_F(NearMissText, WithoutATextItLogsAndStaysShown) {
    GameObject& o = h.world().create("moeetxt");
    o.set_active(false);
    o.add<RectTransform>();
    o.add<zulan::moeetxt>();
    int errors = log::count(log::Level::Error);
    o.set_active(true);
    h.step(90);
    EXPECT_EQ(log::count(log::Level::Error), errors + 1);
    EXPECT_TRUE(o.active_self());
}

}  // namespace
