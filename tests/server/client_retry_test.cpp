// The game's backend client against the real server's rate limit: writes the server throttles
// are sent again after the wait it names and land, none dropped; a throttled read still fails.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/net/playfab.hpp"
#include "tests/store/store_test_dir.hpp"
#include "tests/support/backend_http.hpp"
#include "tests/support/postgres_cluster.hpp"
#include "tests/support/server_process.hpp"

namespace zl::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

TEST(ClientThrottled, RefusedWritesAreSentAgainAndLand) {
    ZL_SKIP_WITHOUT_TEST_POSTGRES();
    TempDir dir;
    auto title = dir.path() / "title.json";
    std::ofstream(title) << json{{"title_id", "zulan"},
                                 {"rate_limits",
                                  {{{"call", "UpdateUserData"}, {"count", 2}, {"seconds", 2}},
                                   {{"call", "GetUserData"}, {"count", 1}, {"seconds", 60}}}}}
                                .dump();
    ServerProcess server(dir.path() / "backend.db", {"--title", title.string()});
    ASSERT_TRUE(server.ok()) << server.first_line();

    zl::net::PlayFabClient client;
    client.configure({"zulan", server.url(), 20000});
    auto pump = [&](auto done) {
        auto until = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < until) {
            client.deliver();
            std::this_thread::sleep_for(10ms);
        }
        return done();
    };
    int logged_in = 0;
    client.call(
        "LoginWithAndroidDeviceID", {{"AndroidDeviceId", "menu"}, {"CreateAccount", true}},
        [&](const json&) { ++logged_in; }, nullptr);
    ASSERT_TRUE(pump([&] { return logged_in == 1; }));

    // The menu's three cloud-copy writes and two more, at once: two pass, three are throttled.
    const char* keys[] = {"coin", "level", "score_level", "gazi", "usa"};
    int ok = 0, failed = 0;
    for (const char* k : keys)
        client.call(
            "UpdateUserData", {{"Data", {{k, std::string(k) + "-value"}}}},
            [&](const json&) { ++ok; }, [&](const zl::net::PlayFabError&) { ++failed; });
    ASSERT_TRUE(pump([&] { return ok + failed == 5; }));
    EXPECT_EQ(ok, 5);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(client.pending(), 0u);

    // Reads are not sent again: the second is throttled and fails as before.
    int reads_ok = 0, reads_failed = 0, throttled = 0;
    json seen;
    for (int i = 0; i < 2; ++i)
        client.call(
            "GetUserData", json::object(),
            [&](const json& d) {
                ++reads_ok;
                seen = d;
            },
            [&](const zl::net::PlayFabError& e) {
                ++reads_failed;
                throttled += e.error_code == 1199;
            });
    ASSERT_TRUE(pump([&] { return reads_ok + reads_failed == 2; }));
    EXPECT_EQ(reads_ok, 1);
    EXPECT_EQ(throttled, 1);
    for (const char* k : keys) EXPECT_EQ(seen["Data"][k]["Value"], std::string(k) + "-value") << k;
}

}  // namespace
}  // namespace zl::test
