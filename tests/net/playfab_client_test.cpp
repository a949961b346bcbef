// The backend client on its own: the server time it reads, where it sends, and when and how
// answers come back (always at the start of a later frame, failures in the SDK's shape).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/scene/content.hpp"
#include "tests/game/online/online_fixture.hpp"

namespace zulan::test {
namespace {

using namespace std::chrono;

TEST(ServerTime, ReadsWithAndWithoutZoneAndZeroToSixFractionDigits) {
    auto base = sys_days(year{2016} / 9 / 30) + hours(15);
    struct Case {
        const char* text;
        std::optional<microseconds> after;  // nullopt: refused
    } cases[] = {
        {"2016-09-30T15:00:00Z", microseconds(0)},
        {"2016-09-30T15:00:00", microseconds(0)},
        {"2016-09-30T15:00:00.5Z", microseconds(500000)},
        {"2016-09-30T15:00:00.12", microseconds(120000)},
        {"2016-09-30T15:00:00.123Z", microseconds(123000)},
        {"2016-09-30T15:00:00.1234", microseconds(123400)},
        {"2016-09-30T15:00:00.12345Z", microseconds(123450)},
        {"2016-09-30T15:00:00.123456", microseconds(123456)},
        {"2016-09-30T15:00:00.1234567Z", microseconds(123456)},
        {"2016-09-30T15:00:00.Z", std::nullopt},
        {"2016-09-30 15:00", std::nullopt},
        {"2016-13-30T15:00:00Z", std::nullopt},
        {"2016-09-30T15:00:00+02:00", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (auto& c : cases) {
        auto t = zl::net::parse_server_time(c.text);
        if (!c.after) {
            EXPECT_FALSE(t) << c.text;
            continue;
        }
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(duration_cast<microseconds>(*t - base), *c.after) << c.text;
    }
}

// The sources are added from weakest to strongest and the weaker ones stay set, so a changed
// result shows that the new source wins over them.
TEST(BackendAddress, FlagThenEnvironmentThenProjectThenManagedTitle) {
    zl::BackendSettings s;
    s.title_id = "AB12";
    unsetenv("ZULAN_BACKEND_URL");
    zl::net::set_backend_url_override("");
    EXPECT_EQ(zl::net::resolve_backend(s).base_url, "");  // not managed, no url: offline
    s.managed = true;
    EXPECT_EQ(zl::net::resolve_backend(s).base_url, "https://AB12.playfabapi.com");
    // Put into the managed address as it stands, the slash would end the host name before the
    // PlayFab part, so such a title gives no address at all.
    s.title_id = "evil.example.com/x";
    EXPECT_EQ(zl::net::resolve_backend(s).base_url, "");
    s.url = "http://127.0.0.1:9/";
    EXPECT_EQ(zl::net::resolve_backend(s).base_url, "http://127.0.0.1:9");
    setenv("ZULAN_BACKEND_URL", "http://127.0.0.1:8", 1);
    EXPECT_EQ(zl::net::resolve_backend(s).base_url, "http://127.0.0.1:8");
    zl::net::set_backend_url_override("http://127.0.0.1:7");
    EXPECT_EQ(zl::net::resolve_backend(s).base_url, "http://127.0.0.1:7");
    // The environment and this override outlive the test, so they are cleared for whatever runs
    // next in the process.
    zl::net::set_backend_url_override("");
    unsetenv("ZULAN_BACKEND_URL");
    s.timeout_sec = 2.5f;
    EXPECT_EQ(zl::net::resolve_backend(s).timeout_ms, 2500);
}

struct Client : Online {
    struct Outcome {
        int ok = 0, failed = 0;
        uint64_t frame = 0;
        json data;
        zl::net::PlayFabError error;
    };
    // The handlers hold a reference to out, so it must outlive the answer, which comes in a later
    // frame. Counting calls instead of setting a flag lets a test see an answer delivered twice,
    // or both handlers run for one call.
    void send(const std::string& name, json req, Outcome& out) {
        net().call(
            name, std::move(req),
            [this, &out](const json& d) {
                ++out.ok;
                out.data = d;
                out.frame = world().time().frame_count;
            },
            [this, &out](const zl::net::PlayFabError& e) {
                ++out.failed;
                out.error = e;
                out.frame = world().time().frame_count;
            });
    }
};

TEST_F(Client, AnswersComeAtTheStartOfALaterFrameNeverDuringTheCall) {
    Outcome login;
    send("LoginWithAndroidDeviceID", {{"AndroidDeviceId", "dev"}, {"CreateAccount", true}}, login);
    net().wait_for_answers(std::chrono::seconds(5));
    EXPECT_EQ(login.ok + login.failed, 0);  // ready, but not delivered outside the frame
    uint64_t before = world().time().frame_count;
    // One frame is enough since the answer is already waiting. The handler sees before + 1, so the
    // frame counter has moved on by the time answers are handed out.
    h->step(1);
    ASSERT_EQ(login.ok, 1);
    EXPECT_EQ(login.frame, before + 1);
    EXPECT_TRUE(net().has_session());
    EXPECT_EQ(net().player_id(), login.data["PlayFabId"]);

    Outcome t;
    send("GetTime", json::object(), t);
    frames(2);
    ASSERT_EQ(t.ok, 1);
    EXPECT_TRUE(net().server_now().has_value());
    EXPECT_LT(abs(duration_cast<seconds>(*net().server_now() - system_clock::now()).count()), 5);
}

// Each case starts from a working setup and breaks one thing. The first three get no usable answer
// and share the failure 408 / 2. The last does reach the server, which refuses the call with 401 /
// 1074 because no login was made.
TEST_F(Client, FailuresArriveInTheSdkShape) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int http, code;
    } cases[] = {
        {"no backend",
         [&] {
             net().configure({"zulan", "", 2000});
         },
         408, 2},
        {"nothing listening",
         [&] {
             net().configure({"zulan", "http://127.0.0.1:1", 2000});
         },
         408, 2},
        {"garbage", [&] { proxy->add(zl::test::FaultRule().with(zl::test::Fault::Garbage)); }, 408,
         2},
        {"no ticket", [] {}, 401, 1074},
    };
    for (auto& c : cases) {
        net().configure({"zulan", proxy->url(), 5000});
        proxy->clear();
        c.arrange();
        Outcome o;
        send("GetTime", json::object(), o);
        // Even with an empty address, where no request can be made, the failure must wait for a
        // later frame.
        EXPECT_EQ(o.failed, 0) << c.what;
        frames(2);
        ASSERT_EQ(o.failed, 1) << c.what;
        EXPECT_EQ(o.ok, 0) << c.what;
        EXPECT_EQ(o.error.http_code, c.http) << c.what;
        EXPECT_EQ(o.error.error_code, c.code) << c.what;
    }
}

TEST_F(Client, ARefusedTicketEndsTheSessionAndTheNextLoginMendsIt) {
    Outcome login;
    send("LoginWithAndroidDeviceID", {{"AndroidDeviceId", "dev"}, {"CreateAccount", true}}, login);
    frames(2);
    ASSERT_TRUE(net().has_session());
    // The server starts over on another database: tickets signed for the first are refused
    // (a restart on the same database keeps them good).
    server->stop();
    // The old process is stopped first because this assignment builds the new object before it
    // destroys the old one. The proxy is tied to one server port, so it is rebuilt too and the
    // client is pointed at its new address.
    server = std::make_unique<zl::test::ServerProcess>(dir.path() / "other.db");
    proxy = std::make_unique<zl::test::FaultProxy>(server->port());
    net().configure({"zulan", proxy->url(), 5000});
    Outcome t;
    send("GetTime", json::object(), t);
    frames(2);
    // The old ticket still went out with this call: a call without one gets 1074, as in the
    // failure cases above.
    EXPECT_EQ(t.error.error_code, 1100);
    EXPECT_FALSE(net().has_session());
    Outcome again, t2;
    // The other database has no account for this device, so the login depends on CreateAccount.
    send("LoginWithAndroidDeviceID", {{"AndroidDeviceId", "dev"}, {"CreateAccount", true}}, again);
    frames(2);
    EXPECT_EQ(again.ok, 1);
    EXPECT_TRUE(net().has_session());
    send("GetTime", json::object(), t2);
    frames(2);
    EXPECT_EQ(t2.ok, 1);
}

TEST_F(Client, AHandlerThatThrowsStaysInsideTheClient) {
    // No login was made, so the call fails and its failure handler throws while a frame runs; the
    // success handler is not needed and is null.
    net().call("GetTime", json::object(), nullptr,
               [](const zl::net::PlayFabError&) { throw std::runtime_error("handler bug"); });
    zl::log::set_quiet(true);
    EXPECT_NO_THROW(frames(2));
    zl::log::set_quiet(false);
}

}  // namespace
}  // namespace zulan::test

namespace zulan::test {
namespace {

// Straight to the server, whose connections stay open between calls.
TEST_F(Client, CallsStraightToTheServerOverOneKeptConnection) {
    net().configure({"zulan", server->url(), 5000});
    Outcome login, t1, t2;
    send("LoginWithAndroidDeviceID", {{"AndroidDeviceId", "dev"}, {"CreateAccount", true}}, login);
    // Waits for either outcome, so a refused login shows at the next check instead of using up the
    // five seconds. GetTime needs the ticket from this answer.
    ASSERT_TRUE(wall_until([&] { return login.ok + login.failed > 0; }, 5));
    EXPECT_EQ(login.ok, 1);
    send("GetTime", json::object(), t1);
    send("GetTime", json::object(), t2);
    ASSERT_TRUE(wall_until([&] { return t1.ok + t2.ok == 2; }, 5));
}

}  // namespace
}  // namespace zulan::test
