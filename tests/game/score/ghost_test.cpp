// The best run of a score level kept in the profile and ridden as a ghost on the next try, the
// pause panel's switch, and the finish panel's replay. One finished run of score_1 by the
// autopilot is made once; each test plays on a copy of that profile.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/platform/input_recording.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/score/ScoreAutopilot.hpp"
#include "game/score/best_run.hpp"
#include "game/score/gamemanager2.hpp"
#include "game/score/ghost.hpp"
#include "game/score/physicPlayer.hpp"
#include "tests/store/store_test_dir.hpp"

namespace {

namespace fs = std::filesystem;
using zulan::best_run;
using zulan::gamemanager2;
using zulan::ghost;
using zulan::ScoreAutopilot;

// Where the first run's bike was drawn at each frame since the level loaded.
using Path = std::map<uint64_t, zl::Vec2>;

struct FirstRun {
    zl::test::TempDir profile;
    ScoreAutopilot::Run run;
    Path path;
};

class Ghost : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        zulan::register_game_types(zl::Registry::global());
        zl::log::set_quiet(true);
        first_ = new FirstRun;
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, 3, first_->profile.path() / "progress.json");
        ASSERT_TRUE(h.load("score_1"));
        first_->run = ScoreAutopilot::play(h.world(), 3, 300, [](zl::World& w) {
            if (zl::GameObject* bike = w.find_with_tag("Player", false))
                first_->path[w.time().frame_count] = bike->drawn_position(w.draw_alpha());
        });
        zl::log::set_quiet(false);
    }
    static void TearDownTestSuite() {
        delete first_;
        first_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(first_->run.result, ScoreAutopilot::Finish) << first_->run.line();
        fs::copy(first_->profile.path(), profile_.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        zl::log::set_quiet(true);
    }
    void TearDown() override { zl::log::set_quiet(false); }

    std::unique_ptr<zl::testkit::Harness> next_try(uint64_t seed = 1) {
        auto h = std::make_unique<zl::testkit::Harness>(ZULAN_CONTENT_DIR, seed,
                                                        profile_.path() / "progress.json");
        EXPECT_TRUE(h->load("score_1"));
        h->step(1);
        return h;
    }
    static ghost* ghost_of(zl::testkit::Harness& h) {
        auto* gm = h.world().find_first<gamemanager2>();
        return gm ? gm->best_ghost.get() : nullptr;
    }
    // The ghost's sprites that show, and how see-through they are.
    static int shown_sprites(ghost& g, float* alpha = nullptr) {
        int n = 0;
        for (auto* s : g.object().get_all_in_children<zl::SpriteRenderer>()) {
            ++n;
            if (alpha) *alpha = s->color.a;
        }
        return n;
    }

    static FirstRun* first_;
    zl::test::TempDir profile_;
};

FirstRun* Ghost::first_ = nullptr;

TEST_F(Ghost, AFinishedRunIsKeptInTheProfileAsARecordingOfThisContent) {
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, 1, profile_.path() / "progress.json");
    for (bool best : {true, false}) {
        fs::path file = best_run::file(h.world(), 1, best);
        EXPECT_EQ(file.parent_path(), profile_.path() / "best_runs");
        std::string error;
        std::optional<zl::InputReplay> rec = zl::InputReplay::read(file, error);
        ASSERT_TRUE(rec) << error;
        EXPECT_EQ(rec->header().scene, "score_1");
        EXPECT_EQ(rec->header().content, zl::content_digest(ZULAN_CONTENT_DIR));
        // It ends at the finish line: about the run's time at 60 frames a second.
        EXPECT_NEAR(double(rec->frames()) / 60, first_->run.time_sec, 0.1);
    }
    EXPECT_NEAR(gamemanager2::best_time(h.world(), 1), first_->run.time_sec, 0.05);
    // A profile in memory (the autopilot's, a replay's) has no folder; a fresh one no runs.
    zl::testkit::Harness memory(ZULAN_CONTENT_DIR);
    EXPECT_TRUE(best_run::file(memory.world(), 1).empty());
    EXPECT_FALSE(best_run::has(memory.world(), 1, false));
    EXPECT_FALSE(best_run::load(memory.world(), 1));
}

TEST_F(Ghost, TheNextTryShowsTheGhostRidingTheFirstRunsPath) {
    auto h = next_try();
    ghost* g = ghost_of(*h);
    ASSERT_NE(g, nullptr);
    float alpha = 1;
    EXPECT_GT(shown_sprites(*g, &alpha), 2);  // frame, rider, wheels
    EXPECT_LT(alpha, 0.7f);                   // see-through
    zl::GameObject* live = h->world().find_with_tag("Player", false);
    ASSERT_NE(live, nullptr);
    const zl::Vec2 live_start = live->position();
    float far = 0;
    // The live bike stands still (no button is pressed) while the ghost rides the first run's
    // path, frame for frame.
    for (int i = 0; i < 16; ++i) {
        h->step(30);
        const uint64_t frame = h->world().time().frame_count;
        auto it = first_->path.find(frame);
        ASSERT_NE(it, first_->path.end());
        zl::Vec2 at = g->bike->position();
        EXPECT_NEAR(at.x, it->second.x, 0.02) << "at frame " << frame;
        EXPECT_NEAR(at.y, it->second.y, 0.02) << "at frame " << frame;
        far = at.x - live_start.x;
    }
    EXPECT_GT(far, 5);  // the ghost got well ahead
    EXPECT_NEAR(live->position().x, live_start.x, 2.0);
}

TEST_F(Ghost, ARunHashesTheSameWithAndWithoutAGhost) {
    // The same profile without its runs: the same saved progress, no ghost.
    zl::test::TempDir bare;
    fs::copy(profile_.path(), bare.path(), fs::copy_options::recursive);
    fs::remove_all(bare.path() / "best_runs");
    auto ride = [](const fs::path& store, bool& had_ghost) {
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, 7, store);
        EXPECT_TRUE(h.load("score_1"));
        ScoreAutopilot::play(h.world(), 7, 4);
        had_ghost = ghost_of(h) != nullptr;
        return h.world().state_hash();
    };
    bool with = false, without = true;
    const uint64_t a = ride(profile_.path() / "progress.json", with);
    const uint64_t b = ride(bare.path() / "progress.json", without);
    EXPECT_TRUE(with);
    EXPECT_FALSE(without);
    EXPECT_EQ(a, b);
}

TEST_F(Ghost, AnyRecordingRacesWithItsLabelOverItOutsideTheHash) {
    // A rival's run (here the first run again) with the rider's name floating over its bike.
    auto h = next_try();
    std::optional<zl::InputReplay> rec = best_run::load(h->world(), 1);
    ASSERT_TRUE(rec);
    ghost* rival = ghost::add(h->world(), std::move(*rec), "رقیب");
    ASSERT_NE(rival, nullptr);
    h->step(90);
    zl::GameObject* label = h->find("ghost_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get<zl::Text>()->text, "رقیب");
    const zl::Vec2 screen = h->world().input().screen_size;
    const zl::Vec2 over =
        zl::Camera::main(h->world())
            ->world_to_screen(rival->bike->position() + zl::Vec2{0, 1.6f}, screen);
    const zl::Vec2 at = h->screen_point_of(*label);
    EXPECT_NEAR(at.x, over.x, 2);
    EXPECT_GT(at.y, over.y);  // just above it
    EXPECT_LT(at.y, over.y + 60 * zl::canvas_scale(h->world()));
    EXPECT_GT(at.y, 0);
    EXPECT_LT(at.y, screen.y);
    // The same try without the rival hashes alike.
    auto twin = next_try();
    twin->step(90);
    EXPECT_EQ(twin->world().state_hash(), h->world().state_hash());
}

TEST_F(Ghost, ThePausePanelSwitchesTheGhostOffAndOnAndItStaysSo) {
    auto h = next_try();
    ASSERT_NE(ghost_of(*h), nullptr);
    ASSERT_TRUE(h->click_button("stage/Canvas/btn_pouse"));
    auto* tick = h->find_path("stage/Canvas/panel_pouse/btn_ghost")->get<zl::Image>();
    EXPECT_EQ(tick->sprite, "tick_on");
    ASSERT_TRUE(h->click_button("stage/Canvas/panel_pouse/btn_ghost"));
    EXPECT_EQ(tick->sprite, "tick_off");
    EXPECT_EQ(h->store().get_int(gamemanager2::kGhostOffKey), 1);
    EXPECT_EQ(shown_sprites(*ghost_of(*h)), 0);
    h.reset();
    // Off on the next try too, until it is switched on again.
    h = next_try();
    EXPECT_EQ(ghost_of(*h), nullptr);
    ASSERT_TRUE(h->click_button("stage/Canvas/btn_pouse"));
    ASSERT_TRUE(h->click_button("stage/Canvas/panel_pouse/btn_ghost"));
    ASSERT_NE(ghost_of(*h), nullptr);
    EXPECT_GT(shown_sprites(*ghost_of(*h)), 2);
    EXPECT_EQ(h->store().get_int(gamemanager2::kGhostOffKey), 0);
}

TEST_F(Ghost, TheFinishPanelReplaysTheLastRunToItsEnd) {
    // A profile in memory (the autopilot's) keeps its runs for as long as its world lives.
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, 3);
    ASSERT_TRUE(h.load("score_1"));
    ASSERT_EQ(ScoreAutopilot::play(h.world(), 3, 300).result, ScoreAutopilot::Finish);
    EXPECT_TRUE(best_run::has(h.world(), 1, false));
    EXPECT_TRUE(best_run::has(h.world(), 1, true));
    h.step(5);
    const uint64_t switches = h.world().scenes().switch_count();
    ASSERT_TRUE(h.click_button("stage/Canvas/effect_win/btn_replay"));
    h.step(2);
    EXPECT_EQ(h.world().scenes().switch_count(), switches + 1);  // no next level
    auto* gm = h.world().find_first<gamemanager2>();
    ASSERT_TRUE(gm && gm->watching());
    EXPECT_EQ(h.world().find_first<zulan::physicPlayer>(), nullptr);  // the replay's bike only
    ASSERT_NE(gm->best_ghost.get(), nullptr);
    // The camera follows the replayed bike.
    EXPECT_EQ(h.world().find_with_tag("Player", false), gm->best_ghost->bike.get());
    auto* panel = h.find_path("stage/Canvas/effect_win");
    ASSERT_TRUE(
        h.step_until([&] { return panel->active_self(); }, int(first_->run.time_sec * 60) + 120));
    EXPECT_NEAR(gm->best_ghost->ride_time(), first_->run.time_sec, 0.05);
    // It stays: the watched replay loads no next level.
    h.step(4 * 60);
    EXPECT_EQ(h.world().scenes().switch_count(), switches + 1);
    EXPECT_TRUE(h.find_path("stage/Canvas/effect_win/btn_retry")->active_in_hierarchy());
}

}  // namespace
