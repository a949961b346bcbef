// The short score-level file: the track the loader lays from its pieces, what it puts on it, how
// it reports a broken file, and the captions the pieces carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "engine/engine_types.hpp"
#include "engine/scene/content.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/level/ScoreLevel.hpp"
#include "game/score/gamemanager2.hpp"
#include "game/score/score_captions.hpp"

using namespace zl;

namespace {

json level_of(json pieces, json fields = json::object()) {
    json l = {
        {"format", 1}, {"expand", "score"}, {"level", 1}, {"theme", "hills"}, {"pieces", pieces}};
    l.update(fields);
    return l;
}

struct ScoreLevelFile : ::testing::Test {
    void SetUp() override {
        register_engine_types(Registry::global());
        zulan::register_game_types(Registry::global());
    }

    // Expands `level` as the scene "score_1".
    std::vector<std::string> expand(testkit::Harness& h, const json& level,
                                    std::optional<json>* out = nullptr) {
        h.content().add_scene("score_1", level);
        std::vector<std::string> errors;
        auto s = h.content().read_scene(*h.content().scene_by_name("score_1"), errors);
        if (out) *out = s;
        return errors;
    }

    json scene_of(const json& level) {
        testkit::Harness h;
        std::optional<json> s;
        auto errors = expand(h, level, &s);
        EXPECT_TRUE(errors.empty()) << errors.front();
        return s.value_or(json());
    }
};

const json* find_template(const json& scene, const std::string& tpl, int nth = 0) {
    for (const json& o : scene["objects"])
        if (o.value("template", "") == tpl && nth-- == 0) return &o;
    return nullptr;
}

std::vector<const json*> all_of(const json& scene, const std::string& tpl) {
    std::vector<const json*> out;
    for (const json& o : scene["objects"])
        if (o.value("template", "") == tpl) out.push_back(&o);
    return out;
}

const json& ground_points(const json& scene) {
    return scene["objects"][1]["overrides"]["."]["components"]["Terrain"]["points"];
}

// The ground's height at x, the points joined by straight lines.
double ground_at(const json& pts, double x) {
    for (size_t i = 1; i < pts.size(); ++i) {
        double x0 = pts[i - 1][0], x1 = pts[i][0];
        if (x <= x1) {
            double y0 = pts[i - 1][1], y1 = pts[i][1];
            return x <= x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    }
    return pts.back()[1];
}

double x_of(const json& o) {
    return o["position"][0].get<double>();
}
double y_of(const json& o) {
    return o["position"][1].get<double>();
}

TEST_F(ScoreLevelFile, ABrokenFieldIsNamedWithTheLevelFileAndItsPath) {
    struct Case {
        json level;
        const char* path;
        const char* says;
    };
    const json ok = json::array({{{"flat", 20}}});
    const std::vector<Case> cases = {
        {level_of(ok, {{"theme", "moon"}}), "/theme", "no theme \"moon\""},
        {level_of(ok, {{"level", 0}}), "/level", "the level's number"},
        {level_of(ok, {{"star_times", {50, 40}}}), "/star_times", "the first the shorter"},
        {level_of(ok, {{"sky", "blue"}}), "/sky", "expected a colour"},
        {level_of(ok, {{"coins", -1}}), "/coins", "whole number"},
        {level_of(ok, {{"fuel_every", 5}}), "/fuel_every", "from 40"},
        {level_of(ok, {{"lenght", 400}}), "/lenght", "unknown field"},
        {level_of(ok, {{"props", {{{"camel", 10}}}}}), "/props/0/camel", "no prop \"camel\""},
        {level_of(ok, {{"props", {{{"cow", 900}}}}}), "/props/0/cow", "expected a number"},
        {level_of(json::array()), "/pieces", "list of terrain pieces"},
        {level_of({{{"flat", 20}}, {{"hop", 3}}}), "/pieces/1", "no kind of piece"},
        {level_of({{{"flat", 20}, {"gap", 3}}}), "/pieces/0", "one kind a piece"},
        {level_of({{{"flat", 20}, {"rise", 1}}}), "/pieces/0/rise", "unknown field"},
        {level_of({{{"step", 0}}}), "/pieces/0/step", "not 0"},
        {level_of({{{"gap", 50}}}), "/pieces/0/gap", "from 1 to 20"},
        {level_of({{{"slope", 10}}}), "/pieces/0/rise", "missing"},
        {level_of({{{"ramp", 4}, {"rise", 9}}}), "/pieces/0/rise", "from 0.1 to 4"},
        {level_of({{{"bumps", 10}, {"count", 1.5}}}), "/pieces/0/count", "whole number"},
        {level_of({{{"flat", 10}, {"caption", 3}}}), "/pieces/0/caption", "the caption's words"},
        {level_of({{{"flat", 4000}}, {{"flat", 4000}}}), "/pieces", "longer than 5000"},
    };
    testkit::Harness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level.dump());
        auto errors = expand(h, c.level);
        ASSERT_FALSE(errors.empty());
        const std::string want = std::string("content/scenes/score_1.json: ") + c.path + ": ";
        std::string all;
        int hits = 0;
        for (auto& e : errors) {
            all += e + "\n";
            hits += e.find(want) != std::string::npos && e.find(c.says) != std::string::npos;
        }
        EXPECT_EQ(hits, 1) << "wanted \"" << want << "..." << c.says << "\" once, got:\n" << all;
    }
}

// Each piece leaves the ground where it says, and the next piece starts where it ended.
TEST_F(ScoreLevelFile, EachPieceLaysItsGroundAndTheNextStartsWhereItEnded) {
    const double h0 = zulan::ScoreLevel::start_height;
    struct Probe {
        json piece;
        double x;  // from the piece's start
        double y;  // the ground there, from the start height
    };
    const std::vector<Probe> probes = {
        {{{"flat", 10}}, 5, 0},
        {{{"slope", 10}, {"rise", 2}}, 5, 1},  // half way up a smooth slope
        {{{"slope", 10}, {"rise", -2}}, 10, -2},
        {{{"ramp", 6}, {"rise", 1.2}}, 6, 1.2},  // the lip
        {{{"ramp", 6}, {"rise", 1.2}}, 6.4, 0},  // the foot of its back face
        {{{"gap", 5}}, 2.5, -6},                 // the pit's floor
        {{{"gap", 5}, {"depth", 3}, {"rise", -1}}, 2.5, -4},
        {{{"step", 0.8}}, 0.3, 0.65},  // the face, its top edge cut back
        {{{"step", 0.8}}, 0.45, 0.8},
        {{{"step", -2}}, 0.3, -2},
        {{{"climb", 8}, {"rise", 6}}, 8, 6},
        {{{"bumps", 8}, {"count", 2}, {"height", 0.6}}, 2, 0.6},  // the first crest
        {{{"bumps", 8}, {"count", 2}, {"height", 0.6}}, 4, 0},
        {{{"bridge", 20}}, 10, -3},  // the valley under the deck
        {{{"water", 16}, {"depth", 2}}, 8, -2},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.piece.dump());
        json s = scene_of(level_of({{{"flat", 10}}, p.piece, {{"flat", 10}}}));
        const json& pts = ground_points(s);
        EXPECT_NEAR(ground_at(pts, 10 + p.x), h0 + p.y, 0.02);
        // Past the piece: its end height, flat to the finish.
        const json& finish = *find_template(s, "score_finish");
        EXPECT_NEAR(ground_at(pts, x_of(finish) - 3), y_of(finish), 1e-6);
    }
}

TEST_F(ScoreLevelFile, TheFinishTheRunOutAndTheCameraFollowTheTrack) {
    json s = scene_of(level_of({{{"flat", 50}}, {{"climb", 10}, {"rise", 40}}, {{"flat", 20}}}));
    const json& finish = *find_template(s, "score_finish");
    const double end = 80, top = zulan::ScoreLevel::start_height + 40;
    EXPECT_DOUBLE_EQ(x_of(finish), end + zulan::ScoreLevel::finish_after);
    EXPECT_NEAR(y_of(finish), top, 1e-6);
    EXPECT_EQ(finish["name"], "finish");
    const json& pts = ground_points(s);
    EXPECT_NEAR(pts.back()[0].get<double>(), end + zulan::ScoreLevel::run_out + 10, 1e-6);
    EXPECT_GT(pts.back()[1].get<double>(), top + 3);  // the bank that stops a bike riding on
    const json& cam = s["objects"][0]["overrides"]["Main Camera"]["components"]["camera_Fallow"];
    EXPECT_NEAR(cam["limit_max"][0].get<double>(), x_of(finish) + 30, 1e-6);
    EXPECT_GE(cam["limit_max"][1].get<double>(), top + 10);  // the camera climbs with the track
    EXPECT_LE(cam["limit_min"][0].get<double>(), pts[0][0].get<double>());
    const json& gm = s["objects"][0]["overrides"]["GameManager"]["components"]["gamemanager2"];
    EXPECT_EQ(gm["target"], "finish");
}

TEST_F(ScoreLevelFile, ABridgeSpansItsValleyAndTheWaterFillsItBehindTheGround) {
    json s = scene_of(level_of({{{"flat", 20}}, {{"bridge", 20}, {"depth", 3}}, {{"flat", 20}}}));
    const json* bridge = find_template(s, "score_bridge");
    ASSERT_TRUE(bridge);
    const json& deck = (*bridge)["overrides"]["."]["components"]["Terrain"]["points"];
    const double brim = zulan::ScoreLevel::start_height;
    EXPECT_LE(deck[0][0].get<double>(), 20);
    EXPECT_GE(deck[1][0].get<double>(), 40);
    EXPECT_NEAR(deck[0][1].get<double>(), brim, 1e-6);
    const json* water = find_template(s, "score_water");
    ASSERT_TRUE(water);
    // The water sprite is 2 x 2 units: its sides stand where the valley meets its surface.
    const double w = (*water)["scale"][0].get<double>() * 2,
                 hgt = (*water)["scale"][1].get<double>() * 2;
    const double left = x_of(*water) - w / 2, right = x_of(*water) + w / 2,
                 top = y_of(*water) + hgt / 2;
    const json& pts = ground_points(s);
    EXPECT_LT(top, brim);
    EXPECT_NEAR(ground_at(pts, left), top, 0.05);
    EXPECT_NEAR(ground_at(pts, right), top, 0.05);
    EXPECT_LT(y_of(*water) - hgt / 2, brim - 3);  // down past the valley's floor
    const json& sr = (*water)["overrides"]["."]["components"]["SpriteRenderer"];
    EXPECT_EQ(sr["sorting_layer"], "3");  // the ground's layer, drawn before the ground
    EXPECT_LT(sr["order"].get<int>(), -10);
}

// Fuel cans and coins stand over the ground where a rider passes: never over a pit, on a step's
// face or in the water; coins over a jump hang on its line.
TEST_F(ScoreLevelFile, PickupsStandWhereTheRiderPasses) {
    // The jump takes 139 to 152.4 (a unit either side), the water 263.1 to 281.7 (two units
    // either side of where its surface meets the valley).
    json s = scene_of(level_of({{{"flat", 140}},
                                {{"ramp", 5}, {"rise", 1}},
                                {{"gap", 6}},
                                {{"flat", 110}},
                                {{"water", 20}},
                                {{"flat", 100}}},
                               {{"fuel_every", 140}, {"coins", 40}}));
    const json& pts = ground_points(s);
    auto cans = all_of(s, "score_fuel");
    ASSERT_EQ(cans.size(), 2u);  // 140 is on the jump, 280 in the water: both move on
    for (const json* c : cans) {
        SCOPED_TRACE(c->dump());
        EXPECT_NEAR(y_of(*c), ground_at(pts, x_of(*c)) + 1, 1e-6);
        EXPECT_TRUE(x_of(*c) > 152.4 || x_of(*c) < 139);
        EXPECT_FALSE(x_of(*c) > 263 && x_of(*c) < 281.7);
    }
    auto coins = all_of(s, "score_coin");
    ASSERT_EQ(coins.size(), 40u);
    const double brim = zulan::ScoreLevel::start_height;
    for (const json* c : coins) {
        SCOPED_TRACE(c->dump());
        EXPECT_GE(y_of(*c), ground_at(pts, x_of(*c)) + 1.79);
        if (x_of(*c) > 145.4 && x_of(*c) < 151.4) {  // over the pit
            EXPECT_GE(y_of(*c), brim + 1.79);
        }
    }
}

// Every shipped score level is a short file whose ground runs forward, and every piece's skill
// is told once, in the level that first needs it.
TEST_F(ScoreLevelFile, TheShippedLevelsAreShortFilesWithForwardGround) {
    testkit::Harness h;
    int with_captions = 0;
    for (int n = 1; n <= 20; ++n) {
        const std::string name = "score_" + std::to_string(n);
        SCOPED_TRACE(name);
        const auto* info = h.content().scene_by_name(name);
        ASSERT_TRUE(info);
        std::vector<std::string> errors;
        auto s = h.content().read_scene(*info, errors);
        ASSERT_TRUE(s && errors.empty()) << (errors.empty() ? "" : errors.front());
        const json& pts = ground_points(*s);
        for (size_t i = 1; i < pts.size(); ++i)
            ASSERT_GT(pts[i][0].get<double>(), pts[i - 1][0].get<double>()) << i;
        const json& ov = (*s)["objects"][0]["overrides"];
        with_captions += ov.contains("Canvas/captions");
        EXPECT_EQ(ov["GameManager"]["components"]["gamemanager2"]["level_"], n);
    }
    EXPECT_GE(with_captions, 9);  // levels 1 to 11 teach, a skill each
}

// The caption card shows the caption of the stretch the bike is on and hides after a fall.
TEST_F(ScoreLevelFile, TheCaptionShowsOnItsStretchAndGoesAfterAFall) {
    testkit::Harness h;
    h.content().add_scene("score_1", level_of({{{"flat", 60}, {"caption", "گاز بده"}},
                                               {{"step", 0.5}, {"caption", "پله"}}}));
    ASSERT_TRUE(h.load("score_1"));
    h.step(2);
    auto* caps = h.world().find_first<zulan::score_captions>();
    ASSERT_TRUE(caps);
    ASSERT_EQ(caps->captions.size(), 2u);
    GameObject* card = h.find_path("stage/Canvas/captions/card");
    ASSERT_TRUE(card);
    EXPECT_EQ(caps->showing(), 0);
    EXPECT_TRUE(card->active_in_hierarchy());
    EXPECT_EQ(caps->words->text, "گاز بده");
    // The bike past the first stretch and short of the second: nothing.
    caps->captions[0].to = -50;
    caps->captions[1].from = 1000;
    h.step(1);
    EXPECT_EQ(caps->showing(), -1);
    EXPECT_FALSE(card->active_self());
    caps->captions[1].from = -50;
    h.step(1);
    EXPECT_EQ(caps->showing(), 1);
    EXPECT_EQ(caps->words->text, "پله");
    h.world().find_first<zulan::gamemanager2>()->Rider_fell();
    h.step(1);
    EXPECT_EQ(caps->showing(), -1);
    EXPECT_FALSE(card->active_self());
}

// A control touched before the level's first frame (the score autopilot on a seed without a
// start delay does so) works the bike: it used to stay pressed with nobody told.
TEST_F(ScoreLevelFile, GasTouchedBeforeTheFirstFrameRidesTheBike) {
    testkit::Harness h;
    ASSERT_TRUE(h.load("score_1"));
    GameObject* gas = h.world().find("btn_tak1");
    ASSERT_TRUE(gas);
    zl::use_button(*gas->get<Button>(), zl::ButtonUse::Press);
    h.step(120);
    GameObject* bike = h.world().find_with_tag("Player", false);
    ASSERT_TRUE(bike);
    EXPECT_GT(bike->position().x, 3);
}

}  // namespace
