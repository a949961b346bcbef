// A finished score run sent by the game: through submitRun where the backend verifies runs
// (the replayed values on the boards, a forged claim nowhere), the player's own statistics where
// it has no such function (the managed title).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/online/PlayfabManager.hpp"
#include "tests/game/online/online_fixture.hpp"
#include "tests/support/score_run.hpp"

namespace zulan::test {
namespace {

// Submits one real recorded run of score_3 through PlayfabManager, then reads the boards back from
// the server, so the game's sending is judged by what was stored. The inherited setup starts a
// server without --verify. A test that needs replays calls serve before sign_in and submit,
// because serve replaces the server, the proxy and the world, and with them any session.
struct SubmitRun : Online {
    static const zl::test::ScoreRun& honest() {
        // Both statics are built on the first call and shared by later tests in the process, so
        // the ride is recorded once. The directory is declared first and therefore outlives the
        // run.
        static zl::test::TempDir keep;
        static zl::test::ScoreRun run =
            zl::test::record_score_run(keep.path(), "score_3", ZULAN_CONTENT_DIR);
        return run;
    }
    void serve(std::vector<std::string> extra) {
        h.reset();
        proxy.reset();
        // The new server starts before the assignment destroys the old one, so it gets a database
        // file of its own, with boards that start empty.
        server = std::make_unique<zl::test::ServerProcess>(dir.path() / "verifying.db",
                                                           std::move(extra));
        ASSERT_TRUE(server->ok()) << server->first_line();
        proxy = std::make_unique<zl::test::FaultProxy>(server->port());
        make_world();
    }
    void sign_in() {
        ASSERT_TRUE(h->load("profile"));
        frames(3);
    }
    PlayfabManager::RunVerdict submit(int xp, double time) {
        std::optional<PlayfabManager::RunVerdict> got;
        PlayfabManager::SubmitRun(world(), 3, honest().recording, xp, time,
                                  [&](const PlayfabManager::RunVerdict& v) { got = v; });
        // Each frame waits for the answers to calls already sent, so ten frames leave room for a
        // verdict that takes several calls in turn.
        for (int i = 0; i < 10 && !got; ++i) frame();
        EXPECT_TRUE(got) << "no verdict";
        return got.value_or(PlayfabManager::RunVerdict{});
    }
    json board(const char* stat) {
        auto http = direct();
        auto who = http.login("board-reader");
        auto r = http.call("GetLeaderboard", {{"StatisticName", stat}, {"StartPosition", 0}},
                           who.ticket);
        return r.http == 200 ? r.data()["Leaderboard"] : json();
    }
};

TEST_F(SubmitRun, ABackendWithoutTheFunctionGetsThePlayersOwnStatistics) {
    const auto& run = honest();
    ASSERT_GT(run.time, 0);
    sign_in();
    store().set_int("XP", 42);
    auto v = submit(run.xp, run.time);
    EXPECT_FALSE(v.accepted);
    EXPECT_TRUE(v.posted_unverified);
    json times = board("time_score_3");
    ASSERT_EQ(times.size(), 1u) << times.dump();
    // Times are stored as negative milliseconds, so a faster run ranks higher: 61.234 s becomes
    // -61234.
    EXPECT_EQ(times[0]["StatValue"], -std::llround(run.time * 1000));
    json xp = board("best_time");
    ASSERT_EQ(xp.size(), 1u) << xp.dump();
    // The unverified path posts the saved XP total, not the xp passed to submit.
    EXPECT_EQ(xp[0]["StatValue"], 42);
}

TEST_F(SubmitRun, AVerifyingBackendPostsTheReplayAndAForgedClaimNothing) {
    const auto& run = honest();
    ASSERT_GT(run.time, 0);
    serve({"--verify"});
    sign_in();
    store().set_int("XP", 5000);
    // Only the XP is false here; the recording and time are honest. It goes first, while the
    // boards are empty, so a row could only come from it.
    auto forged = submit(run.xp + 100, run.time);
    EXPECT_FALSE(forged.accepted);
    EXPECT_FALSE(forged.posted_unverified);  // a refusal is no reason to post it another way
    EXPECT_EQ(forged.why.rfind("claim mismatch", 0), 0u) << forged.why;
    EXPECT_TRUE(board("time_score_3").empty());
    EXPECT_TRUE(board("best_time").empty());

    auto ok = submit(run.xp, run.time);
    EXPECT_TRUE(ok.accepted) << ok.why;
    EXPECT_EQ(ok.xp, run.xp);
    json times = board("time_score_3");
    ASSERT_EQ(times.size(), 1u) << times.dump();
    // The stored time comes from the replay, not the claim, hence a tolerance of about 5 ms
    // instead of equality.
    EXPECT_NEAR(times[0]["StatValue"].get<double>(), -run.time * 1000, 5.1);
}

// Each submitted run costs the server a replay: the game's title lets a player send ten a minute.
TEST_F(SubmitRun, ThePlayerSendsAtMostTenRunsAMinute) {
    auto http = direct();
    auto p = http.login("eager");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(http.call("ExecuteCloudScript", {{"FunctionName", "listRuns"}}, p.ticket).http,
                  200)
            << i;
    // The eleventh call on the same ticket is refused, although listRuns submits nothing.
    auto r = http.call("ExecuteCloudScript", {{"FunctionName", "listRuns"}}, p.ticket);
    EXPECT_EQ(r.http, 429);
    EXPECT_EQ(r.error_code(), 1199);
}

}  // namespace
}  // namespace zulan::test
