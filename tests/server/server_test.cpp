// The backend server on its own, as a separate process on loopback: sign-in, tickets, whose data
// a call may touch, names, boards, purchases, rate limits and a restart.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "server/db.hpp"
#include "tests/store/store_test_dir.hpp"
#include "tests/support/backend_http.hpp"
#include "tests/support/postgres_cluster.hpp"
#include "tests/support/server_process.hpp"

namespace zl::test {
namespace {

using json = nlohmann::json;

// Each test gets its own directory and a server process on backend.db inside it, plus a client
// bound to that server's port. Members are destroyed in reverse order: the client, then the
// server, then the directory they use.
struct Server : ::testing::Test {
    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<BackendHttp> http;

    void SetUp() override {
        // Stands before start(), so a test skipped here launches no server.
        ZL_SKIP_WITHOUT_TEST_POSTGRES();
        start();
    }
    // Replaces the running server by one with the arguments given. The database path stays the
    // same, so accounts and data made before are still there afterwards. It returns void because
    // ASSERT_TRUE needs that.
    void start(std::vector<std::string> extra = {}) {
        // Both are let go before the new process is made: assigning straight to `server` would
        // construct the new one while the old still had backend.db open. The client goes too,
        // since the next server may listen on another port.
        http.reset();
        server.reset();
        server = std::make_unique<ServerProcess>(dir.path() / "backend.db", std::move(extra));
        ASSERT_TRUE(server->ok()) << server->first_line();
        http = std::make_unique<BackendHttp>(server->port());
    }
    // Writes the title as JSON for the --title option. There is one title.json per test, so a
    // second call overwrites the first.
    std::filesystem::path title_file(const json& j) {
        auto p = dir.path() / "title.json";
        std::ofstream(p) << j.dump();
        return p;
    }
};

TEST_F(Server, FirstLineNamesTheFreePortItListensOn) {
    // regex_match needs the whole line to fit, so extra text before or after the address fails the
    // test. The captured digits are then compared with the port the helper worked out.
    std::regex line(R"(listening on http://127\.0\.0\.1:(\d+))");
    std::smatch m;
    std::string first = server->first_line();
    ASSERT_TRUE(std::regex_match(first, m, line)) << first;
    EXPECT_EQ(std::stoi(m[1]), server->port());
    // A second server on port 0 gets another port.
    ServerProcess other(dir.path() / "other.db");
    ASSERT_TRUE(other.ok());
    EXPECT_NE(other.port(), server->port());
    EXPECT_EQ(other.stop(), 0);
}

// Stopped the moment it names its port (before it may be listening yet), the server still ends
// cleanly: a stop that came too early was once lost and the server listened for ever.
TEST_F(Server, AStopRightAfterTheFirstLineEndsIt) {
    // The outcome depends on timing, so one round proves little. Each round has its own process,
    // stopped before the next starts, and all share quick.db, so later rounds open a database that
    // already exists.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ServerProcess quick(dir.path() / "quick.db");
        ASSERT_TRUE(quick.ok());
        EXPECT_EQ(quick.stop(), 0);
    }
}

TEST_F(Server, LoginCreatesOnceAndFindsTheSameAccountAgain) {
    auto first = http->login("device-1");
    ASSERT_FALSE(first.ticket.empty());
    EXPECT_TRUE(first.created);
    auto again = http->login("device-1");
    EXPECT_EQ(again.id, first.id);
    EXPECT_FALSE(again.created);
    // Every sign-in makes a new ticket, even for the same account.
    EXPECT_NE(again.ticket, first.ticket);
    EXPECT_NE(http->login("device-2").id, first.id);

    // Each body breaks one rule. A missing field (1000), a wrong title (1004) and a device without
    // an account (1001) are told apart by `error`, as the HTTP status is 400 for all of them.
    struct Case {
        const char* what;
        json body;
        int http, error;
    } cases[] = {
        {"no title id", {{"AndroidDeviceId", "d"}, {"CreateAccount", true}}, 400, 1000},
        {"another title",
         {{"TitleId", "AB12"}, {"AndroidDeviceId", "d"}, {"CreateAccount", true}},
         400,
         1004},
        {"no device id", {{"TitleId", "zulan"}, {"CreateAccount", true}}, 400, 1000},
        {"unknown device without create",
         {{"TitleId", "zulan"}, {"AndroidDeviceId", "new"}},
         400,
         1001},
    };
    for (auto& c : cases) {
        auto r = http->call("LoginWithAndroidDeviceID", c.body);
        EXPECT_EQ(r.http, c.http) << c.what;
        // The body repeats the HTTP status in its own `code` field, and both must agree.
        EXPECT_EQ(r.code(), c.http) << c.what;
        EXPECT_EQ(r.error_code(), c.error) << c.what;
        EXPECT_TRUE(r.body.contains("errorMessage")) << c.what;
    }
    // Without the create flag an existing account signs in.
    auto r = http->call("LoginWithAndroidDeviceID",
                        {{"TitleId", "zulan"}, {"AndroidDeviceId", "device-1"}});
    EXPECT_EQ(r.http, 200);
    EXPECT_EQ(r.data()["PlayFabId"], first.id);
}

TEST_F(Server, EveryCallButLoginNeedsAValidTicket) {
    auto me = http->login("device-1");
    const char* calls[] = {"UpdateUserData",        "GetUserData",    "GetTime",
                           "PurchaseItem",          "GetLeaderboard", "UpdateUserTitleDisplayName",
                           "UpdatePlayerStatistics"};
    // The player id is real but the rest is not: one dash and 64 letters, where a real ticket has
    // at least three dashes.
    std::string forged = me.id + "-" + std::string(64, 'a');
    for (const char* c : calls) {
        // The body is empty, so calls such as PurchaseItem also lack their required fields. The
        // answer is still about the ticket, which shows that it is checked before the parameters.
        auto none = http->call(c, json::object());
        EXPECT_EQ(none.http, 401) << c;
        EXPECT_EQ(none.error_code(), 1074) << c;
        auto bad = http->call(c, json::object(), forged);
        EXPECT_EQ(bad.http, 401) << c;
        EXPECT_EQ(bad.error_code(), 1100) << c;
    }
    // A real ticket with its player, its end or its signature changed is refused: the
    // signature covers the player and the end.
    auto other = http->login("device-2");
    const std::string& real = me.ticket;
    // The text before the first dash is the player and the text up to the second is the end of
    // validity in hexadecimal; the last dash starts the final part. The assertion below makes sure
    // these cuts exist before substr uses them.
    auto first = real.find('-'), second = real.find('-', first + 1), last = real.rfind('-');
    ASSERT_TRUE(first != std::string::npos && second != std::string::npos && last > second) << real;
    // In order: another player's id, a far later end, a changed last character, the last part cut
    // off, and one character too many. The third swaps '0' for '1' and anything else for '0', so
    // the result always differs from the real ticket.
    const std::string tampered[] = {
        other.id + real.substr(first),
        real.substr(0, first + 1) + "7fffffff" + real.substr(second),
        real.substr(0, real.size() - 1) + (real.back() == '0' ? "1" : "0"),
        real.substr(0, last),
        real + "0",
    };
    for (const std::string& bad : tampered) {
        auto r = http->call("GetUserData", json::object(), bad);
        EXPECT_EQ(r.error_code(), 1100) << bad;
    }
    // The second player's unchanged ticket works, so the refusals above come from the changes and
    // not from the player whose id was borrowed.
    EXPECT_EQ(http->call("GetTime", json::object(), other.ticket).http, 200);
    // With a good ticket the media type is judged next, and then whether the body parses. raw() is
    // used for the latter because call() takes a JSON value and could not send broken text.
    auto wrong_type = http->call("GetTime", json::object(), me.ticket, "text/plain");
    EXPECT_EQ(wrong_type.error_code(), 1144);
    auto garbage = http->raw("GetTime", "{not json", me.ticket);
    EXPECT_EQ(garbage.http, 400);
    EXPECT_EQ(garbage.error_code(), 1000);
    auto t = http->call("GetTime", json::object(), me.ticket);
    ASSERT_EQ(t.http, 200);
    // The time is ISO 8601 in UTC, with exactly three digits of milliseconds and a closing Z.
    EXPECT_TRUE(std::regex_match(t.data()["Time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
}

// Whatever is refused, and by whichever layer, comes back in PlayFab's envelope with its code.
TEST_F(Server, EveryRefusalIsAnEnvelopeWithItsCode) {
    auto me = http->login("device-1");
    // A plain HTTP client, because these cases need a GET, paths outside /Client/ and a body that
    // is not JSON, and they look at the response as it came. The valid ticket sent with each rules
    // out a refusal for want of one.
    httplib::Client c("127.0.0.1", server->port());
    c.set_read_timeout(20);
    // The first body is 5 << 20 = 5242880 spaces, above the limit of 4 MB (4194304 bytes). An
    // unknown call, an unknown path and a wrong method all get the same 404 with 1131.
    struct Case {
        const char* what;
        const char* method;
        std::string path, body;
        int http, error;
    } cases[] = {
        {"a body over 4 MB", "POST", "/Client/UpdateUserData", std::string(5 << 20, ' '), 413,
         1068},
        {"an unknown call", "POST", "/Client/GetEverything", "{}", 404, 1131},
        {"an unknown path", "POST", "/Admin/x-y", "{}", 404, 1131},
        {"a GET", "GET", "/Client/GetTime", "", 404, 1131},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        httplib::Headers h = {{"X-Authorization", me.ticket}};
        auto res = std::string(k.method) == "GET"
                       ? c.Get(k.path.c_str(), h)
                       : c.Post(k.path.c_str(), h, k.body, "application/json");
        // Tells a lost connection from a refusal: even the oversized body must be answered, not
        // just cut off.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, k.http);
        // With exceptions off, text that is not JSON gives a discarded value, so the assertion
        // below fails and prints the body instead of the test ending in a throw.
        auto body = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << res->body;
        EXPECT_EQ(body.value("code", 0), k.http);
        EXPECT_EQ(body.value("errorCode", 0), k.error);
        EXPECT_TRUE(body.contains("error") && body.contains("errorMessage") &&
                    body.contains("status"));
    }
    // Media types are compared without regard to letter case; parameters are allowed.
    for (const char* type :
         {"APPLICATION/JSON", "Application/Json; charset=UTF-8", "application/json ;charset=utf-8"})
        EXPECT_EQ(http->call("GetTime", json::object(), me.ticket, type).http, 200) << type;
    // Near misses: a longer word, another main type and a longer subtype. A check that only
    // compared the start with "application/json" would let the first and last through.
    for (const char* type : {"application/jsonp", "text/json", "application/json-patch+json"})
        EXPECT_EQ(http->call("GetTime", json::object(), me.ticket, type).error_code(), 1144)
            << type;
}

TEST_F(Server, ErrorsReportedAsSuccessWhenAsked) {
    httplib::Client c("127.0.0.1", server->port());
    // No ticket is sent, so this would be a 401. With the header the HTTP status becomes 200 while
    // the `code` in the body keeps the real one.
    auto res =
        c.Post("/Client/GetTime", {{"X-ReportErrorAsSuccess", "true"}}, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["code"], 401);
}

TEST_F(Server, OnePlayerNeverReadsOrChangesAnothersPrivateData) {
    auto a = http->login("device-a");
    auto b = http->login("device-b");
    // Two writes, because Permission applies to a whole call: "coin" goes in without one and ends
    // up Private, "shown" is made Public.
    ASSERT_EQ(http->call("UpdateUserData", {{"Data", {{"coin", "5"}}}}, a.ticket).http, 200);
    ASSERT_EQ(http->call("UpdateUserData", {{"Data", {{"shown", "1"}}}, {"Permission", "Public"}},
                         a.ticket)
                  .http,
              200);
    // B asks for A's data: only what A made public.
    auto seen = http->call("GetUserData", {{"PlayFabId", a.id}}, b.ticket);
    ASSERT_EQ(seen.http, 200);
    EXPECT_FALSE(seen.data()["Data"].contains("coin"));
    EXPECT_EQ(seen.data()["Data"]["shown"]["Value"], "1");
    // B's writes land in B's data whatever the body names.
    http->call("UpdateUserData", {{"PlayFabId", a.id}, {"Data", {{"coin", "999"}}}}, b.ticket);
    // The order matters for the last check on B: the write before put "coin" into B's own data and
    // this removes it there, so B ends without the key while A's stays.
    http->call("UpdateUserData", {{"PlayFabId", a.id}, {"KeysToRemove", {"coin"}}}, b.ticket);
    auto mine = http->call("GetUserData", json::object(), a.ticket);
    // Still 5, so neither the overwrite nor the removal sent by B reached A's data.
    EXPECT_EQ(mine.data()["Data"]["coin"]["Value"], "5");
    EXPECT_EQ(mine.data()["Data"]["coin"]["Permission"], "Private");
    EXPECT_EQ(http->call("GetUserData", json::object(), b.ticket).data()["Data"].contains("coin"),
              false);
    EXPECT_EQ(http->call("GetUserData", {{"PlayFabId", "0000000000000000"}}, b.ticket).error_code(),
              1001);
}

TEST_F(Server, UserDataLimitsAndVersions) {
    start({"--title", title_file({{"title_id", "zulan"}}).string()});  // no rate limits
    auto a = http->login("device-a");
    auto v1 = http->call("UpdateUserData", {{"Data", {{"k", "1"}}}}, a.ticket);
    auto v2 = http->call("UpdateUserData", {{"Data", {{"k", "2"}}}}, a.ticket);
    ASSERT_EQ(v2.http, 200);
    // Each accepted write raises the data version. The version of the second write is used again
    // below to ask whether anything has changed.
    EXPECT_GT(v2.data()["DataVersion"].get<int>(), v1.data()["DataVersion"].get<int>());
    // Keys "0" to "10", which makes eleven in one call.
    json eleven;
    for (int i = 0; i < 11; ++i) eleven[std::to_string(i)] = "x";
    // Five keys written and six removed: neither list is long by itself, but they are counted
    // together, 5 + 6 = 11.
    json five_and_six = {{"Data", {{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "1"}, {"e", "1"}}},
                         {"KeysToRemove", {"f", "g", "h", "i", "j", "k"}}};
    // Each body must be refused with its own code. The string with a NUL is built with an explicit
    // length of 3, as it would otherwise end after the "k".
    struct Case {
        const char* what;
        json body;
        int error;
    } bad[] = {
        {"bang key", {{"Data", {{"!k", "1"}}}}, 1000},
        {"a NUL inside a key", {{"Data", {{std::string("k\0x", 3), "1"}}}}, 1000},
        {"a control character in a removed key", {{"KeysToRemove", {"k\n1"}}}, 1000},
        {"a key of spaces", {{"Data", {{"   ", "1"}}}}, 1000},
        {"number value", {{"Data", {{"k", 1}}}}, 1000},
        {"eleven keys", {{"Data", eleven}}, 1147},
        {"eleven keys written and removed", five_and_six, 1147},
        {"a key of 129 characters", {{"Data", {{std::string(129, 'k'), "1"}}}}, 1145},
        {"long value", {{"Data", {{"k", std::string(300001, 'x')}}}}, 1146},
        {"odd permission", {{"Data", {{"k", "1"}}}, {"Permission", "Secret"}}, 1000},
    };
    for (auto& c : bad)
        EXPECT_EQ(http->call("UpdateUserData", c.body, a.ticket).error_code(), c.error) << c.what;
    // Several of the refused bodies tried to write "k", so finding "2" here shows that a refused
    // call stores nothing.
    auto got = http->call("GetUserData", {{"Keys", {"k"}}}, a.ticket);
    EXPECT_EQ(got.data()["Data"]["k"]["Value"], "2");
    // The refused calls did not raise the version either, so the second write's version is still
    // current and the answer carries no data.
    auto unchanged = http->call("GetUserData",
                                {{"IfChangedFromDataVersion", v2.data()["DataVersion"]}}, a.ticket);
    EXPECT_TRUE(unchanged.data()["Data"].empty());
    // A null value removes the key, the same as naming it in KeysToRemove.
    http->call("UpdateUserData", {{"Data", {{"k", nullptr}}}}, a.ticket);
    EXPECT_FALSE(http->call("GetUserData", json::object(), a.ticket).data()["Data"].contains("k"));
    // At the limits: 128 characters of key (Persian letters, two bytes each), 300000 bytes.
    std::string long_key;
    // 128 letters of two bytes are 256 bytes, so the key limit counts characters: by bytes this
    // would be far over it. The value is 300000 bytes, one fewer than the one refused above.
    for (int i = 0; i < 128; ++i) long_key += "ک";
    EXPECT_EQ(
        http->call("UpdateUserData", {{"Data", {{long_key, std::string(300000, 'x')}}}}, a.ticket)
            .http,
        200);
    // Keys are trimmed of white space, as the managed backend does.
    ASSERT_EQ(http->call("UpdateUserData", {{"Data", {{" padded ", "p"}}}}, a.ticket).http, 200);
    EXPECT_EQ(http->call("GetUserData", {{"Keys", {"padded"}}}, a.ticket)
                  .data()["Data"]["padded"]["Value"],
              "p");
}

TEST_F(Server, DisplayNamesAreThreeToTwentyFiveCharactersAndUnique) {
    auto a = http->login("device-a");
    auto b = http->login("device-b");
    // Both ends are tried on each side: 2 and 3 characters, 25 and 26. One player sends them all,
    // so each accepted name replaces the one before.
    struct Case {
        std::string name;
        int error;  // 0: accepted
    } cases[] = {
        {"", 1000},
        {"ab", 1000},
        {"abc", 0},
        {std::string(25, 'n'), 0},
        {std::string(26, 'n'), 1000},
        {"زول", 0},  // three letters, six bytes
    };
    for (auto& c : cases) {
        auto r = http->call("UpdateUserTitleDisplayName", {{"DisplayName", c.name}}, a.ticket);
        // error_code() is 0 for a call that succeeded, so one comparison covers both kinds of
        // case.
        EXPECT_EQ(r.error_code(), c.error) << c.name;
        if (!c.error) {
            EXPECT_EQ(r.data()["DisplayName"], c.name);
        }
    }
    ASSERT_EQ(http->call("UpdateUserTitleDisplayName", {{"DisplayName", "Rider"}}, a.ticket).http,
              200);
    // Sending one's own name again is accepted: the uniqueness check does not count the player's
    // own entry against them.
    EXPECT_EQ(http->call("UpdateUserTitleDisplayName", {{"DisplayName", "Rider"}}, a.ticket).http,
              200);
    EXPECT_EQ(
        http->call("UpdateUserTitleDisplayName", {{"DisplayName", "Rider"}}, b.ticket).error_code(),
        1058);
    // Letter case is ignored when names are compared, so "rIDER" clashes with "Rider".
    EXPECT_EQ(
        http->call("UpdateUserTitleDisplayName", {{"DisplayName", "rIDER"}}, b.ticket).error_code(),
        1058);
    // A released name is free again.
    http->call("UpdateUserTitleDisplayName", {{"DisplayName", "Other"}}, a.ticket);
    // Player A has just become "Other", and that alone gave "Rider" up.
    EXPECT_EQ(http->call("UpdateUserTitleDisplayName", {{"DisplayName", "Rider"}}, b.ticket).http,
              200);
}

// A name that only looks like a taken one is taken; refused characters are InvalidParams, and
// the name shown is the cleaned one.
TEST_F(Server, LookAlikesOfATakenNameAreTaken) {
    auto a = http->login("device-a");
    auto b = http->login("device-b");
    const std::string taken = "علی رضایی";  // Persian yeh
    auto first = http->call("UpdateUserTitleDisplayName", {{"DisplayName", taken}}, a.ticket);
    ASSERT_EQ(first.http, 200) << first.body.dump();
    // Two kinds of refusal: 1058 for a spelling that comes to the same name as the one A holds,
    // 1000 for a name that is not acceptable whoever holds it. A non-joiner (U+200C) is ignored in
    // the comparison, whereas a zero-width space (U+200B) is refused outright.
    struct Case {
        const char* what;
        std::string name;
        int error;
    } cases[] = {
        {"Arabic yeh for Persian yeh", "علي رضايي", 1058},
        {"a double space", "علی  رضایی", 1058},
        {"a leading space", " علی رضایی", 1058},
        {"a no-break space", "علی\u00a0رضایی", 1058},
        {"a zero-width non-joiner added", "علی رضا\u200cیی", 1058},
        {"a zero-width space", "علی\u200bرضایی", 1000},
        {"a right-to-left override", "\u202eعلی رضایی", 1000},
        {"a bidi isolate", "\u2067abc\u2069", 1000},
        {"an invisible name", "\u3164\u3164\u3164", 1000},
        {"only spaces and joiners", "   \u200c  ", 1000},
        {"a control character", "ab\u0007c", 1000},
    };
    // All of these are refused, so B still has no name when the accepted spellings below are sent.
    for (auto& c : cases) {
        auto r = http->call("UpdateUserTitleDisplayName", {{"DisplayName", c.name}}, b.ticket);
        EXPECT_EQ(r.error_code(), c.error) << c.what;
    }
    // Persian spelling keeps its non-joiner in the name shown; spaces are tidied; the stored
    // name is NFC ("e" and a combining acute become one letter).
    struct Shown {
        std::string sent, shown;
    } shown[] = {
        {"  می\u200cخواهم   برم ", "می\u200cخواهم برم"},
        {"Jose\u0301", "Jos\u00e9"},
    };
    // In the first, the spaces at both ends go, the three in the middle become one and the
    // non-joiner stays. In the second, five code points become four. B holds the second name
    // afterwards, which is what A's request below runs into.
    for (auto& s : shown) {
        auto r = http->call("UpdateUserTitleDisplayName", {{"DisplayName", s.sent}}, b.ticket);
        ASSERT_EQ(r.http, 200) << r.body.dump();
        EXPECT_EQ(r.data()["DisplayName"], s.shown);
    }
    // The composed and decomposed spellings are one name.
    EXPECT_EQ(http->call("UpdateUserTitleDisplayName", {{"DisplayName", "Jos\u00e9"}}, a.ticket)
                  .error_code(),
              1058);
}

TEST_F(Server, LeaderboardOrdersPlayersWithNamesWhereSet) {
    std::vector<BackendHttp::Login> p;
    // Posted out of order on purpose: the board must read 70, 50, 30, which is players 1, 2 and 0.
    int xp[] = {30, 70, 50};
    for (int i = 0; i < 3; ++i) {
        p.push_back(http->login("device-" + std::to_string(i)));
        auto r = http->call("UpdatePlayerStatistics",
                            {{"Statistics", {{{"StatisticName", "best_time"}, {"Value", xp[i]}}}}},
                            p[i].ticket);
        ASSERT_EQ(r.http, 200) << r.body.dump();
    }
    http->call("UpdateUserTitleDisplayName", {{"DisplayName", "Named"}}, p[1].ticket);
    auto board =
        http->call("GetLeaderboard",
                   {{"StatisticName", "best_time"}, {"StartPosition", 0}, {"MaxResultsCount", 20}},
                   p[0].ticket);
    ASSERT_EQ(board.http, 200);
    auto& rows = board.data()["Leaderboard"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["PlayFabId"], p[1].id);
    EXPECT_EQ(rows[0]["DisplayName"], "Named");
    EXPECT_EQ(rows[0]["StatValue"], 70);
    EXPECT_EQ(rows[0]["Position"], 0);
    EXPECT_EQ(rows[1]["PlayFabId"], p[2].id);
    // A player without a name gets a row with no DisplayName field at all, not an empty one.
    EXPECT_FALSE(rows[1].contains("DisplayName"));
    EXPECT_EQ(rows[2]["Position"], 2);
    // Position counts from the top of the board, not of the page: a page of one that starts at 1
    // has its only row at position 1.
    auto page =
        http->call("GetLeaderboard",
                   {{"StatisticName", "best_time"}, {"StartPosition", 1}, {"MaxResultsCount", 1}},
                   p[0].ticket);
    ASSERT_EQ(page.data()["Leaderboard"].size(), 1u);
    EXPECT_EQ(page.data()["Leaderboard"][0]["Position"], 1);
    // Last value counts for best_time; high_score keeps the highest.
    http->call("UpdatePlayerStatistics",
               {{"Statistics",
                 {{{"StatisticName", "best_time"}, {"Value", 1}},
                  {{"StatisticName", "high_score"}, {"Value", 9}}}}},
               p[1].ticket);
    http->call("UpdatePlayerStatistics",
               {{"Statistics", {{{"StatisticName", "high_score"}, {"Value", 4}}}}}, p[1].ticket);
    auto after = http->call("GetLeaderboard",
                            {{"StatisticName", "best_time"}, {"StartPosition", 0}}, p[0].ticket);
    // Player 1 fell from 70 to 1, so the board now reads 50, 30, 1 and the new value stands in row
    // 2.
    EXPECT_EQ(after.data()["Leaderboard"][2]["StatValue"], 1);
    auto high = http->call("GetLeaderboard",
                           {{"StatisticName", "high_score"}, {"StartPosition", 0}}, p[0].ticket);
    // The later 4 did not replace the 9.
    EXPECT_EQ(high.data()["Leaderboard"][0]["StatValue"], 9);

    // Each body leaves out or breaks one parameter. MaxResultsCount may be left out, as the two
    // calls above do, but may not be 101.
    struct Case {
        const char* what;
        json body;
    } bad[] = {
        {"no start", {{"StatisticName", "best_time"}}},
        {"no name", {{"StartPosition", 0}}},
        {"too many",
         {{"StatisticName", "best_time"}, {"StartPosition", 0}, {"MaxResultsCount", 101}}},
        {"negative start", {{"StatisticName", "best_time"}, {"StartPosition", -1}}},
    };
    for (auto& c : bad)
        EXPECT_EQ(http->call("GetLeaderboard", c.body, p[0].ticket).error_code(), 1000) << c.what;
    // 3000000000 does not fit a signed 32-bit number (at most 2147483647). It is refused and not
    // wrapped or cut to fit.
    EXPECT_EQ(http->call("UpdatePlayerStatistics",
                         {{"Statistics", {{{"StatisticName", "x"}, {"Value", 3000000000LL}}}}},
                         p[0].ticket)
                  .error_code(),
              1000);
    json many = json::array();
    for (int i = 0; i < 26; ++i)
        many.push_back({{"StatisticName", "s" + std::to_string(i)}, {"Value", i}});
    // Too many statistics in one call (26), a name of 51 characters, and a name with a NUL inside.
    // The last gives its length, 4 + 1 + 4 = 9, or the string would stop at "best".
    const json refused_updates[] = {
        many,
        {{{"StatisticName", std::string(51, 's')}, {"Value", 1}}},
        {{{"StatisticName", std::string("best\0time", 9)}, {"Value", 1}}},
    };
    for (auto& u : refused_updates)
        EXPECT_EQ(
            http->call("UpdatePlayerStatistics", {{"Statistics", u}}, p[2].ticket).error_code(),
            1000)
            << u.dump();
    // The limit on the name holds for reading a board as well as for posting to it.
    EXPECT_EQ(
        http->call("GetLeaderboard",
                   {{"StatisticName", std::string(51, 's')}, {"StartPosition", 0}}, p[2].ticket)
            .error_code(),
        1000);
}

// Pages anywhere in a board follow the board's order (value high to low, the earlier update
// first among equals), and a change moves a player at once.
TEST_F(Server, PagesDeepInABoardFollowItsOrder) {
    // The title sets no rate limits, so 150 posts in a row go through, and it has to allow
    // statistics from clients, which are refused otherwise.
    start({"--title",
           title_file({{"title_id", "zulan"}, {"allow_client_statistics", true}}).string()});
    std::vector<BackendHttp::Login> p;
    for (int i = 0; i < 150; ++i) {
        p.push_back(http->login("deep-" + std::to_string(i)));
        // Values 0..74 twice: the second of each pair posted later, so placed after the first.
        ASSERT_EQ(
            http->call("UpdatePlayerStatistics",
                       {{"Statistics", {{{"StatisticName", "best_time"}, {"Value", i % 75}}}}},
                       p[i].ticket)
                .http,
            200);
    }
    // Fetches `count` rows from position `start`, as player 0. The rows are returned by value, so
    // they outlive the response and can be compared with later pages.
    auto page = [&](int start, int count) {
        return http
            ->call("GetLeaderboard",
                   {{"StatisticName", "best_time"},
                    {"StartPosition", start},
                    {"MaxResultsCount", count}},
                   p[0].ticket)
            .data()["Leaderboard"];
    };
    auto rows = page(120, 20);
    ASSERT_EQ(rows.size(), 20u);
    // Two players share each value, so position / 2 counts the values from 74 downwards. Position
    // 120 has value 74 - 60 = 14 and belongs to player 14, who posted first; position 121 has the
    // same value and belongs to player 14 + 75 = 89.
    for (int k = 0; k < 20; ++k) {
        int pos = 120 + k;
        int value = 74 - pos / 2;
        int player = pos % 2 == 0 ? value : value + 75;
        EXPECT_EQ(rows[k]["Position"], pos);
        EXPECT_EQ(rows[k]["StatValue"], value);
        EXPECT_EQ(rows[k]["PlayFabId"], p[player].id) << pos;
    }
    // The board has positions 0 to 149, so a page from 145 holds five rows. Starting at or beyond
    // the end gives an empty list, not an error.
    EXPECT_EQ(page(145, 20).size(), 5u);
    EXPECT_TRUE(page(150, 20).empty());
    EXPECT_TRUE(page(1000000, 20).empty());
    // The last player goes to the top; everyone above its old place moves down one.
    http->call("UpdatePlayerStatistics",
               {{"Statistics", {{{"StatisticName", "best_time"}, {"Value", 1000}}}}}, p[0].ticket);
    EXPECT_EQ(page(0, 1)[0]["PlayFabId"], p[0].id);
    // The row that was at 120 is now at 121, because player 0 moved from below it to the top.
    EXPECT_EQ(page(121, 1)[0]["PlayFabId"], rows[0]["PlayFabId"]);
    // Player 0 held position 148, the first of the two zeros. Player 75, behind it at 149, had
    // nobody pass from below and keeps its place.
    EXPECT_EQ(page(149, 1)[0]["PlayFabId"], p[75].id);
}

TEST_F(Server, StatisticsFromClientsRefusedUnlessTheTitleAllowsThem) {
    // This title leaves allow_client_statistics out, and leaving it out means no.
    start({"--title", title_file({{"title_id", "zulan"}}).string()});
    auto a = http->login("device-a");
    auto r =
        http->call("UpdatePlayerStatistics",
                   {{"Statistics", {{{"StatisticName", "best_time"}, {"Value", 3}}}}}, a.ticket);
    EXPECT_EQ(r.http, 403);
    EXPECT_EQ(r.error_code(), 1082);
}

TEST_F(Server, PurchaseSpendsTheCatalogPrice) {
    auto a = http->login("device-a");
    // Price is what the client believes the item costs. It must match the catalog and does not set
    // what is charged.
    json gift = {
        {"CatalogVersion", "items"}, {"ItemId", "Gift"}, {"VirtualCurrency", "GM"}, {"Price", 10}};
    auto r = http->call("PurchaseItem", gift, a.ticket);
    ASSERT_EQ(r.http, 200) << r.body.dump();
    EXPECT_EQ(r.data()["Items"][0]["ItemId"], "Gift");
    // Each copy changes one field of the good request. A price of 1 and a currency in which the
    // item is not sold give the same code, 1053; an item not in the catalog gives 1047.
    json wrong_price = gift, unknown = gift, other_currency = gift;
    wrong_price["Price"] = 1;
    unknown["ItemId"] = "Car";
    other_currency["VirtualCurrency"] = "CO";
    EXPECT_EQ(http->call("PurchaseItem", wrong_price, a.ticket).error_code(), 1053);
    EXPECT_EQ(http->call("PurchaseItem", unknown, a.ticket).error_code(), 1047);
    EXPECT_EQ(http->call("PurchaseItem", other_currency, a.ticket).error_code(), 1053);
    // 100 GM to start with: nine more gifts, then the money is gone.
    for (int i = 0; i < 9; ++i) ASSERT_EQ(http->call("PurchaseItem", gift, a.ticket).http, 200);
    // Ten gifts at 10 used up the 100. The three refused requests took nothing, or one of the nine
    // purchases above would have failed.
    EXPECT_EQ(http->call("PurchaseItem", gift, a.ticket).error_code(), 1059);
}

TEST_F(Server, RateLimitAnswers429PerPlayer) {
    auto a = http->login("device-a");
    auto b = http->login("device-b");
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(
            http->call("UpdateUserData", {{"Data", {{"k", std::to_string(i)}}}}, a.ticket).http,
            200);
    // The eleventh write in quick succession, after ten that were accepted.
    auto r = http->call("UpdateUserData", {{"Data", {{"k", "x"}}}}, a.ticket);
    EXPECT_EQ(r.http, 429);
    EXPECT_EQ(r.error_code(), 1199);
    EXPECT_EQ(r.body["error"], "APIClientRequestRateLimitExceeded");
    // The wait is given twice, in the body and in `retry_after`, so a client can read it from
    // either.
    EXPECT_GT(r.body.value("retryAfterSeconds", 0), 0);
    EXPECT_FALSE(r.retry_after.empty());
    // The refused write changed nothing; another player is not held back.
    EXPECT_EQ(http->call("GetUserData", json::object(), a.ticket).data()["Data"]["k"]["Value"],
              "9");
    EXPECT_EQ(http->call("UpdateUserData", {{"Data", {{"k", "b"}}}}, b.ticket).http, 200);
}

TEST_F(Server, RestartKeepsAccountsDataNamesAndBoards) {
    auto a = http->login("device-a");
    http->call("UpdateUserData", {{"Data", {{"storyLevel", "7"}}}}, a.ticket);
    http->call("UpdateUserTitleDisplayName", {{"DisplayName", "Keeper"}}, a.ticket);
    http->call("UpdatePlayerStatistics",
               {{"Statistics", {{{"StatisticName", "best_time"}, {"Value", 42}}}}}, a.ticket);
    // Ends the process by itself first, so that its exit status can be checked. start() then opens
    // the same backend.db without any title option.
    EXPECT_EQ(server->stop(), 0);
    start();
    // A ticket is the database's, not the process's: it outlives a restart (as it holds on any
    // other process on the same database); the device signs in to the same account.
    EXPECT_EQ(http->call("GetTime", json::object(), a.ticket).http, 200);
    auto again = http->login("device-a");
    EXPECT_EQ(again.id, a.id);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(http->call("GetUserData", json::object(), again.ticket)
                  .data()["Data"]["storyLevel"]["Value"],
              "7");
    auto board = http->call("GetLeaderboard",
                            {{"StatisticName", "best_time"}, {"StartPosition", 0}}, again.ticket);
    // The new process has received no score, so this row and its name can only come from the
    // database.
    ASSERT_EQ(board.data()["Leaderboard"].size(), 1u);
    EXPECT_EQ(board.data()["Leaderboard"][0]["DisplayName"], "Keeper");
    EXPECT_EQ(board.data()["Leaderboard"][0]["StatValue"], 42);
}

// A database from before names were folded gets its folded forms when the server starts: of
// two names that fold alike the first keeps its own, and look-alikes of it are taken from then on.
TEST_F(Server, AnOlderDatabaseGetsFoldedNames) {
    if (postgres_tests()) GTEST_SKIP() << "an SQLite file from an earlier server";
    server->stop();
    auto file = dir.path() / "old.db";
    {
        // The inner block closes this connection before the server opens the file.
        zs::SqliteDb db(file);
        // The two names differ only in the letter yeh. NOCASE folds ASCII letters alone, so the
        // UNIQUE column accepts both here although they fold to the same name. The players table
        // also has no column for a folded form.
        db.exec(R"sql(
            CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
            INSERT INTO meta VALUES ('title_id', 'zulan');
            CREATE TABLE players (id TEXT PRIMARY KEY, created INTEGER NOT NULL,
                last_login INTEGER, display_name TEXT UNIQUE COLLATE NOCASE,
                data_version INTEGER NOT NULL DEFAULT 0);
            INSERT INTO players (id, created, display_name) VALUES ('A1', 1, 'علي');
            INSERT INTO players (id, created, display_name) VALUES ('B2', 2, 'علی');
        )sql");
    }
    // Opening the old file is what brings it up to date, so ok() also shows that two names folding
    // alike do not keep the server from starting.
    ServerProcess old(file);
    ASSERT_TRUE(old.ok()) << old.first_line();
    BackendHttp client(old.port());
    auto c = client.login("device-c");
    EXPECT_EQ(
        client.call("UpdateUserTitleDisplayName", {{"DisplayName", "علی"}}, c.ticket).error_code(),
        1058);
    // Latin "ALI" is a different name from the Arabic-script one and is still free.
    EXPECT_EQ(client.call("UpdateUserTitleDisplayName", {{"DisplayName", "ALI"}}, c.ticket).http,
              200);
}

// Each refusal ends the server before it listens, with its exit status (1: what it was given
// cannot be served, 2: a usage error) and a line on stderr saying why.
TEST_F(Server, RefusesADatabaseOfAnotherTitleBadTitleFilesAndBadArguments) {
    // The first case opens backend.db itself. The server that SetUp started on it has already
    // recorded the title zulan there, which is what that case runs into.
    server->stop();
    // Writes `text` to a file in the test's directory and returns its path as an argument for
    // --title.
    auto file = [&](const char* name, const std::string& text) {
        auto p = dir.path() / name;
        std::ofstream(p) << text;
        return p.string();
    };
    const std::string other = file("other.json", json{{"title_id", "OTHER"}}.dump());
    // One limit that names a call but gives neither count nor seconds. The message points at it by
    // its place in the file, /rate_limits/0.
    const std::string rate = file("rate.json", json{{"rate_limits", {{{"call", "*"}}}}}.dump());
    const std::string broken = file("broken.json", R"({"title_id": )");
    // Only the path is made; nothing is written there.
    const std::string missing = (dir.path() / "missing.json").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Every case but the first has a database name of its own, so its refusal cannot come from
        // what an earlier case left behind.
        const char* db;
        int status;
        // Looked for as a part of stderr, so other text around it does no harm. For title files it
        // starts with the path, which ties the message to the file given.
        std::string reason;
    };
    const Case cases[] = {
        {"a database of another title",
         {"--title", other},
         "backend.db",
         1,
         "the database belongs to title zulan, not OTHER"},
        {"a rate limit without count and seconds",
         {"--title", rate},
         "b2.db",
         1,
         rate + R"(: /rate_limits/0: expected {"call", "count", "seconds"})"},
        {"a title file that is not JSON",
         {"--title", broken},
         "b3.db",
         1,
         broken + ": not valid JSON"},
        {"a title file that is not there",
         {"--title", missing},
         "b4.db",
         1,
         missing + ": cannot be read"},
        {"a port out of range", {"--port", "70000"}, "b5.db", 2, "--port takes 0 to 65535"},
        {"an unknown option", {"--colour"}, "b6.db", 2, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProcess refused(dir.path() / c.db, c.args);
        EXPECT_FALSE(refused.ok()) << refused.first_line();
        // The exit is awaited before stderr is read, so the line with the reason has been written
        // by then.
        EXPECT_EQ(refused.wait_exit(), c.status);
        EXPECT_NE(refused.error_output().find(c.reason), std::string::npos)
            << "stderr: " << refused.error_output();
    }
}

}  // namespace
}  // namespace zl::test
