// Several server processes on one PostgreSQL database (a private cluster the test starts): a
// ticket made by one is good on the others, what one commits the others read at once (data,
// names) or within a moment (boards, which each process catches up every 50 ms), and changes to the
// same player through several processes at the same moment neither get lost nor spend the same
// coins twice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/store/store_test_dir.hpp"
#include "tests/support/backend_http.hpp"
#include "tests/support/postgres_cluster.hpp"
#include "tests/support/server_process.hpp"

namespace zl::test {
namespace {

using json = nlohmann::json;

struct ServerProcesses : ::testing::Test {
    TempDir dir;
    std::string url;
    std::vector<std::unique_ptr<ServerProcess>> servers;

    void SetUp() override {
        ZL_SKIP_WITHOUT_POSTGRES();
        std::string why;
        PostgresCluster* cluster = PostgresCluster::shared(why);
        ASSERT_NE(cluster, nullptr) << why;
        url = cluster->fresh_database();
    }
    // `count` processes on the one database, with the title given (none: the game's).
    void start(int count, const json& title = nullptr) {
        std::vector<std::string> extra;
        if (!title.is_null()) {
            auto p = dir.path() / "title.json";
            std::ofstream(p) << title.dump();
            extra = {"--title", p.string()};
        }
        for (int i = 0; i < count; ++i) {
            servers.push_back(std::make_unique<ServerProcess>(url, extra));
            ASSERT_TRUE(servers.back()->ok()) << servers.back()->error_output();
        }
    }
    BackendHttp client(size_t i) { return BackendHttp(servers[i]->port()); }
};

// A title without rate limits, so that the races below are not throttled.
// The board as `c` shows it once its first row is `first` (other processes' scores reach a
// process's boards within a moment), or as it is after two seconds.
json board_once(BackendHttp& c, const std::string& ticket, const std::string& first) {
    json board;
    for (int i = 0; i < 100; ++i) {
        board = c.call("GetLeaderboard", {{"StatisticName", "high_score"}, {"StartPosition", 0}},
                       ticket)
                    .data()["Leaderboard"];
        if (board.is_array() && !board.empty() && board[0]["PlayFabId"] == first) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return board;
}

json open_title() {
    return {
        {"allow_client_statistics", true},
        {"statistics", {{"total_score", "sum"}, {"best", "max"}}},
        {"currencies", {{"GM", 100}}},
        {"primary_catalog", "items"},
        {"catalogs",
         {{"items", {{{"ItemId", "Gift"}, {"DisplayName", "Gift"}, {"prices", {{"GM", 10}}}}}}}},
        {"rate_limits", json::array()}};
}

TEST_F(ServerProcesses, TicketsDataNamesAndBoardsHoldOnEveryProcess) {
    start(2);
    auto a = client(0), b = client(1);
    auto me = a.login("device-1");
    ASSERT_FALSE(me.ticket.empty());
    // The ticket from the first process is good on the second, for the same player.
    ASSERT_EQ(a.call("UpdateUserData", {{"Data", {{"level", "4"}}}}, me.ticket).http, 200);
    auto data = b.call("GetUserData", json::object(), me.ticket);
    ASSERT_EQ(data.http, 200);
    EXPECT_EQ(data.data()["Data"]["level"]["Value"], "4");
    // The same device signs in to the same account on either.
    EXPECT_EQ(b.login("device-1").id, me.id);

    // A name taken through one process is taken on the other, look-alikes too.
    auto other = b.login("device-2");
    ASSERT_EQ(a.call("UpdateUserTitleDisplayName", {{"DisplayName", "Keeper"}}, me.ticket).http,
              200);
    EXPECT_EQ(b.call("UpdateUserTitleDisplayName", {{"DisplayName", "KEEPER"}}, other.ticket)
                  .error_code(),
              1058);

    // A score posted on one process is on the other's board, in order.
    const std::pair<BackendHttp*, int> posts[] = {{&a, 30}, {&b, 50}, {&a, 40}};
    std::vector<BackendHttp::Login> players = {me, other, a.login("device-3")};
    for (size_t i = 0; i < players.size(); ++i)
        ASSERT_EQ(posts[i]
                      .first
                      ->call("UpdatePlayerStatistics",
                             {{"Statistics",
                               {{{"StatisticName", "high_score"}, {"Value", posts[i].second}}}}},
                             players[i].ticket)
                      .http,
                  200);
    for (BackendHttp* c : {&a, &b}) {
        json board = board_once(*c, me.ticket, other.id);
        ASSERT_EQ(board.size(), 3u);
        EXPECT_EQ(board[0]["PlayFabId"], other.id);
        EXPECT_EQ(board[1]["PlayFabId"], players[2].id);
        EXPECT_EQ(board[2]["DisplayName"], "Keeper");
    }
    // A better score moves the player on the other process's board too.
    ASSERT_EQ(
        b.call("UpdatePlayerStatistics",
               {{"Statistics", {{{"StatisticName", "high_score"}, {"Value", 60}}}}}, me.ticket)
            .http,
        200);
    json board = board_once(a, me.ticket, me.id);
    ASSERT_EQ(board.size(), 3u);
    EXPECT_EQ(board[0]["PlayFabId"], me.id);
    EXPECT_EQ(board[0]["StatValue"], 60);
    EXPECT_EQ(board[0]["DisplayName"], "Keeper");

    // The ticket outlives the process that made it.
    EXPECT_EQ(servers[0]->stop(), 0);
    EXPECT_EQ(b.call("GetTime", json::object(), me.ticket).http, 200);
}

// The same player through four processes at once: 100 coins buy ten gifts, never more; every
// added point of a summed statistic counts; one device makes one account.
TEST_F(ServerProcesses, RacesThroughSeveralProcessesLoseNothing) {
    start(4, open_title());
    auto me = client(0).login("device-race");
    ASSERT_FALSE(me.ticket.empty());
    std::atomic<int> bought{0}, poor{0}, added{0};
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            BackendHttp c(servers[size_t(t % 4)]->port());
            for (int i = 0; i < 5; ++i) {
                auto r = c.call("PurchaseItem",
                                {{"ItemId", "Gift"}, {"VirtualCurrency", "GM"}, {"Price", 10}},
                                me.ticket);
                if (r.http == 200)
                    ++bought;
                else if (r.error_code() == 1059)
                    ++poor;
                auto s =
                    c.call("UpdatePlayerStatistics",
                           {{"Statistics", {{{"StatisticName", "total_score"}, {"Value", 1}}}}},
                           me.ticket);
                added += s.http == 200;
            }
            ids[size_t(t)] = c.login("device-new").id;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(bought, 10);
    EXPECT_EQ(poor, 30);
    EXPECT_EQ(added, 40);
    for (auto& id : ids) EXPECT_EQ(id, ids[0]);
    EXPECT_FALSE(ids[0].empty());
    // Every process's board comes to the sum of all forty.
    for (size_t p = 0; p < 4; ++p) {
        json seen;
        for (int i = 0; i < 100 && seen != 40; ++i) {
            auto r =
                client(p).call("GetLeaderboard",
                               {{"StatisticName", "total_score"}, {"StartPosition", 0}}, me.ticket);
            seen = r.data()["Leaderboard"].size() == 1 ? r.data()["Leaderboard"][0]["StatValue"]
                                                       : json();
            if (seen != 40) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(seen, 40) << "process " << p;
    }
}

// The ration of new accounts per address is kept in the database: spread over two processes, an
// address still makes only its ration; a second address has its own.
TEST_F(ServerProcesses, NewAccountsPerAddressAreRationedAcrossProcesses) {
    json title = open_title();
    title["rate_limits"] = {
        {{"call", "CreateAccount"}, {"per", "address"}, {"count", 6}, {"seconds", 600}}};
    start(2, title);
    int created = 0, slowed = 0;
    for (int i = 0; i < 12; ++i) {
        auto r =
            client(size_t(i % 2))
                .call("LoginWithAndroidDeviceID", {{"TitleId", "zulan"},
                                                   {"AndroidDeviceId", "d" + std::to_string(i)},
                                                   {"CreateAccount", true}});
        created += r.http == 200;
        if (r.http == 429) {
            ++slowed;
            EXPECT_GT(r.body.value("retryAfterSeconds", 0), 0);
        }
    }
    EXPECT_EQ(created, 6);
    EXPECT_EQ(slowed, 6);
    // Signing in to one of them again is not a new account.
    EXPECT_EQ(client(1).login("d0").created, false);
    EXPECT_FALSE(client(1).login("d0").ticket.empty());
}

}  // namespace
}  // namespace zl::test
