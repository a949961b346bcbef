// Score runs the game sends itself, from a session as a player has it: the menu, the score hub,
// score_1 and then score_2 ridden by the autopilot in one world. Each finished run's recording
// goes to a verifying server (zulan-server --verify on loopback), which plays it again from its
// level's first frame and must find the run the player had.
#include <gtest/gtest.h>

#include "engine/net/net_system.hpp"
#include "game/online/PlayfabManager.hpp"
#include "game/score/ScoreAutopilot.hpp"
#include "game/score/gamemanager2.hpp"
#include "tests/game/online/online_fixture.hpp"

namespace zulan::test {
namespace {

struct MidSession : ::testing::Test {
    zl::test::TempDir dir;
    std::unique_ptr<zl::test::ServerProcess> server;
    std::unique_ptr<zl::testkit::Harness> h;

    void SetUp() override {
        register_game_types(zl::Registry::global());
        PlayfabManager::reset();
        server = std::make_unique<zl::test::ServerProcess>(dir.path() / "verifying.db",
                                                           std::vector<std::string>{"--verify"});
        ASSERT_TRUE(server->ok()) << server->first_line() << server->error_output();
        zl::paths::set_data_dir_override(dir.path() / "profile");
        h = std::make_unique<zl::testkit::Harness>(ZULAN_CONTENT_DIR, 7,
                                                   dir.path() / "profile" / "progress.json");
        zl::net::playfab(h->world())
            .configure(
                {"zulan", "http://127.0.0.1:" + std::to_string(server->port()), kCallTimeoutMs});
    }
    void TearDown() override {
        h.reset();
        server.reset();
        PlayfabManager::reset();
        zl::paths::set_data_dir_override({});
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            h->step(1);
            zl::net::playfab(h->world()).wait_for_answers(kAnswerWait);
        }
    }
    // The autopilot rides the level loaded now to its end; the answers to what the finish sent
    // are in after a few more frames.
    ScoreAutopilot::Run ride(const char* level) {
        EXPECT_TRUE(h->load(level));
        auto run = ScoreAutopilot::play(h->world(), 7, 300);
        // The time the finish panel shows, which the game claims.
        if (auto* gm = h->world().find_first<gamemanager2>()) run.time_sec = gm->run_time;
        frames(30);
        return run;
    }
    nlohmann::json board(const char* stat) {
        zl::test::BackendHttp http(server->port());
        auto who = http.login("board-reader");
        auto r = http.call("GetLeaderboard", {{"StatisticName", stat}, {"StartPosition", 0}},
                           who.ticket);
        return r.http == 200 ? r.data()["Leaderboard"] : nlohmann::json();
    }
};

TEST_F(MidSession, RunsRiddenAfterTheMenuTheHubAndAnotherLevelAreVerified) {
    // The player signed in and registered at the hub earlier (as a name on the boards).
    ASSERT_TRUE(h->load("menu"));
    h->store().set_int("User", 1);
    frames(120);
    ASSERT_TRUE(h->load("menu_scores"));
    frames(120);
    ASSERT_TRUE(zl::net::playfab(h->world()).has_session()) << "the hub did not sign in";

    auto first = ride("score_1");
    ASSERT_EQ(first.result, ScoreAutopilot::Finish) << first.line();
    auto second = ride("score_2");
    ASSERT_EQ(second.result, ScoreAutopilot::Finish) << second.line();

    // Both runs are on the boards with the times the player saw, and their XP together.
    for (auto [stat, run] : {std::pair{"time_score_1", first}, std::pair{"time_score_2", second}}) {
        auto rows = board(stat);
        ASSERT_EQ(rows.size(), 1u) << stat << ": the run was not verified: " << rows.dump();
        EXPECT_NEAR(-rows[0]["StatValue"].get<double>() / 1000, run.time_sec, 0.006) << stat;
    }
    auto xp = board("best_time");
    ASSERT_EQ(xp.size(), 1u);
    EXPECT_EQ(xp[0]["StatValue"], first.xp + second.xp);
}

}  // namespace
}  // namespace zulan::test
