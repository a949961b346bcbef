// Verified score runs: build/zulan-server --verify on loopback, with recordings the game makes
// (build/zulan --headless --scene score_N --autopilot --record F). A run reaches the boards only
// as its replay went; a forged or raised claim, a recording of another level or other content,
// a broken or endless one are refused and kept; a changed level starts a new season.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "server/verifier.hpp"
#include "tests/store/store_test_dir.hpp"
#include "tests/support/backend_http.hpp"
#include "tests/support/postgres_cluster.hpp"
#include "tests/support/score_run.hpp"
#include "tests/support/server_process.hpp"

namespace zl::test {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

json submit_body(const std::string& level, const std::string& recording, int xp, double time) {
    return {
        {"FunctionName", "submitRun"},
        {"FunctionParameter",
         {{"level", level}, {"recording", recording}, {"claim", {{"xp", xp}, {"time", time}}}}}};
}

struct Verified : ::testing::Test {
    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<BackendHttp> http;
    BackendHttp::Login player;

    // On PostgreSQL too (ctest's postgresql.Verified.*): each test's database is the cluster's.
    void SetUp() override { ZL_SKIP_WITHOUT_TEST_POSTGRES(); }

    // One honest run of score_3 on the game's own content, made once for the suite.
    static ScoreRun& honest() {
        static TempDir keep;
        static ScoreRun run = record_score_run(keep.path(), "score_3", ZULAN_CONTENT_DIR);
        return run;
    }

    void start(const fs::path& content = ZULAN_CONTENT_DIR) {
        http.reset();
        server.reset();
        auto title = dir.path() / "title.json";
        std::ofstream(title)
            << json{{"title_id", "zulan"}, {"allow_client_statistics", true}}.dump();
        server = std::make_unique<ServerProcess>(
            dir.path() / "backend.db",
            std::vector<std::string>{"--title", title.string(), "--verify", "--content",
                                     content.string()});
        ASSERT_TRUE(server->ok()) << server->first_line() << server->error_output();
        http = std::make_unique<BackendHttp>(server->port());
        player = http->login("rider-1");
        ASSERT_FALSE(player.ticket.empty());
    }
    json submit(const std::string& level, const std::string& recording, int xp, double time,
                const std::string& ticket = {}) {
        auto r = http->call("ExecuteCloudScript", submit_body(level, recording, xp, time),
                            ticket.empty() ? player.ticket : ticket);
        EXPECT_EQ(r.http, 200) << r.body.dump();
        return r.http == 200 ? r.data()["FunctionResult"] : json();
    }
    json board(const std::string& stat, json extra = json::object()) {
        json body = {{"StatisticName", stat}, {"StartPosition", 0}};
        body.update(extra);
        auto r = http->call("GetLeaderboard", body, player.ticket);
        EXPECT_EQ(r.http, 200) << r.body.dump();
        return r.http == 200 ? r.data() : json();
    }
    json runs() {
        auto r = http->call("ExecuteCloudScript", {{"FunctionName", "listRuns"}}, player.ticket);
        return r.http == 200 ? r.data()["FunctionResult"]["runs"] : json();
    }
};

TEST_F(Verified, AnHonestRunIsOnTheBoardWithItsReplayedTimeOnce) {
    const ScoreRun& run = honest();
    ASSERT_GT(run.time, 0) << "the replay told no result";
    start();
    json r = submit("score_3", run.recording, run.xp, run.time);
    ASSERT_TRUE(r.value("accepted", false)) << r.dump();
    EXPECT_EQ(r["xp"], run.xp);
    EXPECT_NEAR(r["time"].get<double>(), run.time, 0.005);

    json b = board("time_score_3");
    ASSERT_EQ(b["Leaderboard"].size(), 1u) << b.dump();
    EXPECT_EQ(b["Leaderboard"][0]["PlayFabId"], player.id);
    EXPECT_EQ(b["Leaderboard"][0]["StatValue"], -r["time_ms"].get<int64_t>());
    EXPECT_NEAR(b["Leaderboard"][0]["StatValue"].get<double>(), -run.time * 1000, 5.1);
    json xp = board("best_time");
    if (run.xp > 0) {
        ASSERT_EQ(xp["Leaderboard"].size(), 1u) << xp.dump();
        EXPECT_EQ(xp["Leaderboard"][0]["StatValue"], run.xp);
    }

    // The same recording again, by this player or another, counts no second time.
    auto other = http->login("rider-2");
    for (const std::string& ticket : {player.ticket, other.ticket}) {
        json again = submit("score_3", run.recording, run.xp, run.time, ticket);
        EXPECT_FALSE(again.value("accepted", true)) << again.dump();
        EXPECT_NE(again.value("why", "").find("already"), std::string::npos) << again.dump();
    }
    EXPECT_EQ(board("time_score_3")["Leaderboard"].size(), 1u);
}

TEST_F(Verified, AClaimTheReplayDoesNotBearOutIsRefusedAndKept) {
    const ScoreRun& run = honest();
    ASSERT_GT(run.time, 0);
    std::string other_content = run.recording;
    const auto at = other_content.find("\"content\":\"");
    ASSERT_NE(at, std::string::npos);
    other_content.replace(at + 11, 16, "0123456789abcdef");
    const std::string body = run.recording.substr(0, run.recording.rfind("{\"end\""));
    auto ending = [&](const char* frames) {
        return body + "{\"end\":{\"frames\":" + frames + ",\"hash\":\"0000000000000000\"}}\n";
    };
    struct Case {
        const char* what;
        std::string level, recording;
        int xp;
        double time;
        const char* why;  // the start of the reason
        bool unverified;
    } cases[] = {
        {"forged XP", "score_3", run.recording, run.xp + 500, run.time, "claim mismatch", false},
        {"one XP more", "score_3", run.recording, run.xp + 1, run.time, "claim mismatch", false},
        {"a faster time", "score_3", run.recording, run.xp, run.time - 1.0, "claim mismatch",
         false},
        {"a hundredth faster", "score_3", run.recording, run.xp, run.time - 0.011, "claim mismatch",
         false},
        {"another level", "score_4", run.recording, run.xp, run.time, "another level", true},
        {"no score level", "ride_3", run.recording, run.xp, run.time, "another level", false},
        {"other content", "score_3", other_content, run.xp, run.time, "other content", true},
        {"not a recording", "score_3", "hello\n", run.xp, run.time, "malformed recording", true},
        {"cut short", "score_3", run.recording.substr(0, run.recording.size() / 2), run.xp,
         run.time, "malformed recording", true},
        {"a frame count past 32 bits", "score_3", ending("100000000000"), run.xp, run.time,
         "malformed recording", true},
        {"longer than a score run goes", "score_3", ending("200000"), run.xp, run.time,
         "too many frames", true},
    };
    start();
    size_t kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t0 = std::chrono::steady_clock::now();
        json r = submit(c.level, c.recording, c.xp, c.time);
        // Within the worker's wall limit, whatever the recording.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(21));
        EXPECT_FALSE(r.value("accepted", true)) << r.dump();
        EXPECT_EQ(r.value("why", "").rfind(c.why, 0), 0u) << r.dump();
        EXPECT_EQ(r.value("unverified", false), c.unverified) << r.dump();
        if (c.level.rfind("score_", 0) == 0) ++kept;
    }
    EXPECT_TRUE(board("time_score_3")["Leaderboard"].empty());
    EXPECT_TRUE(board("best_time")["Leaderboard"].empty());
    // Every recording sent is kept with its verdict.
    json list = runs();
    ASSERT_EQ(list.size(), kept) << list.dump();
    EXPECT_EQ(list[0]["status"], "unverified");  // the newest first: the longest one
    EXPECT_EQ(list[kept - 1]["status"], "refused");
    EXPECT_EQ(list[kept - 1]["xp"], run.xp);

    // The honest claim of the same recording is still taken.
    EXPECT_TRUE(submit("score_3", run.recording, run.xp, run.time).value("accepted", false));
}

TEST_F(Verified, ARunThatDidNotFinishIsRefused) {
    ScoreRun cut = record_score_run(dir.path(), "score_3", ZULAN_CONTENT_DIR, " --frames 300");
    start();
    json r = submit("score_3", cut.recording, 0, 5.0);
    EXPECT_FALSE(r.value("accepted", true)) << r.dump();
    EXPECT_EQ(r.value("why", "").rfind("did not finish", 0), 0u) << r.dump();
}

TEST_F(Verified, ClientWritesOfVerifiedStatisticsAreRefused) {
    start();
    for (const char* stat : {"best_time", "time_score_1", "time_score_20"}) {
        SCOPED_TRACE(stat);
        auto r = http->call("UpdatePlayerStatistics",
                            {{"Statistics", {{{"StatisticName", stat}, {"Value", 99999}}}}},
                            player.ticket);
        EXPECT_EQ(r.http, 403);
        EXPECT_EQ(r.error_code(), 1082);
    }
    // The other boards are the client's as before.
    auto r = http->call("UpdatePlayerStatistics",
                        {{"Statistics", {{{"StatisticName", "high_score"}, {"Value", 5}}}}},
                        player.ticket);
    EXPECT_EQ(r.http, 200) << r.body.dump();
    // A function the title does not have is answered as the managed backend answers it.
    auto none = http->call("ExecuteCloudScript", {{"FunctionName", "nothing"}}, player.ticket);
    EXPECT_EQ(none.http, 200);
    EXPECT_EQ(none.data()["Error"]["Error"], "CloudScriptNotFound");
}

// Raises the last star time of the level: the level's digest changes, its ride does not.
void touch_level(const fs::path& scene) {
    json j = json::parse(read_whole_file(scene));
    bool done = false;
    std::function<void(json&)> walk = [&](json& v) {
        if (v.is_object()) {
            for (auto& [k, x] : v.items()) {
                if (k == "star_times" && x.is_array() && !x.empty() && x.back().is_number()) {
                    x.back() = x.back().get<double>() + 0.5;
                    done = true;
                } else {
                    walk(x);
                }
            }
        } else if (v.is_array()) {
            for (auto& x : v) walk(x);
        }
    };
    walk(j);
    ASSERT_TRUE(done) << scene << " has no star_times to change";
    std::ofstream(scene) << j.dump(1);
}

TEST_F(Verified, AChangedLevelStartsANewSeasonAndKeepsTheEarlierOne) {
    const fs::path content = dir.path() / "content";
    fs::copy(ZULAN_CONTENT_DIR, content, fs::copy_options::recursive);
    ScoreRun first = record_score_run(dir.path(), "score_3", content);
    start(content);
    ASSERT_TRUE(submit("score_3", first.recording, first.xp, first.time).value("accepted", false));
    json before = board("time_score_3");
    ASSERT_EQ(before["Leaderboard"].size(), 1u);
    const int64_t season = before["Version"].get<int64_t>();
    const json entry = before["Leaderboard"][0];

    touch_level(content / "scenes" / "score_3.json");
    start(content);  // the server learns the new level as it starts
    json fresh = board("time_score_3");
    EXPECT_EQ(fresh["Version"], season + 1);
    EXPECT_TRUE(fresh["Leaderboard"].empty()) << fresh.dump();
    json earlier = board("time_score_3", {{"Version", season}});
    ASSERT_EQ(earlier["Leaderboard"].size(), 1u) << earlier.dump();
    EXPECT_EQ(earlier["Leaderboard"][0]["StatValue"], entry["StatValue"]);

    // The old recording counts no second time; a new one joins the new season.
    json old = submit("score_3", first.recording, first.xp, first.time);
    EXPECT_FALSE(old.value("accepted", true)) << old.dump();
    ScoreRun second = record_score_run(dir.path(), "score_3", content);
    ASSERT_TRUE(
        submit("score_3", second.recording, second.xp, second.time).value("accepted", false));
    EXPECT_EQ(board("time_score_3")["Leaderboard"].size(), 1u);
    EXPECT_EQ(board("time_score_3", {{"Version", season}})["Leaderboard"].size(), 1u);
}

// The worker's limits hold whatever the recording: a run longer than the wall time allowed is
// stopped, and a missing verifier program is a refusal, not a crash.
TEST(Verifier, AWorkerPastItsLimitsIsStopped) {
    const ScoreRun& run = Verified::honest();
    ASSERT_FALSE(run.recording.empty());
    zs::VerifyLimits tight;
    tight.wall_sec = 0.05;
    zs::Verifier slow(ZULAN_VERIFY_BINARY, ZULAN_CONTENT_DIR, tight);
    const auto t0 = std::chrono::steady_clock::now();
    zs::VerifyOutcome out = slow.verify("score_3", run.recording);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_FALSE(out.answer.value("ok", true));
    EXPECT_TRUE(out.answer.value("crashed", false)) << out.answer.dump();

    // A worker that cannot even start within its memory is a refusal too.
    if (zs::kLimitsAddressSpace) {
        zs::VerifyLimits small;
        small.memory_bytes = 16ull << 20;
        zs::Verifier starved(ZULAN_VERIFY_BINARY, ZULAN_CONTENT_DIR, small);
        EXPECT_FALSE(starved.verify("score_3", run.recording).answer.value("ok", true));
    }

    zs::Verifier missing("/nonexistent/zulan-verify", ZULAN_CONTENT_DIR);
    zs::VerifyOutcome none = missing.verify("score_3", run.recording);
    EXPECT_FALSE(none.answer.value("ok", true));
    EXPECT_NE(none.answer.value("why", "").find("no verifier"), std::string::npos);

    zs::Verifier fine(ZULAN_VERIFY_BINARY, ZULAN_CONTENT_DIR);
    zs::VerifyOutcome good = fine.verify("score_3", run.recording);
    ASSERT_TRUE(good.answer.value("ok", false)) << good.answer.dump();
    EXPECT_EQ(good.answer["result"], "finish");
    EXPECT_EQ(good.answer["xp"], run.xp);
    EXPECT_TRUE(good.answer["same"].get<bool>());
}

}  // namespace
}  // namespace zl::test
