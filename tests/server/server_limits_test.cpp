// The server under load it should shrug off: slow, idle and crowding connections, oversized
// heads and bodies judged before they are read, bursts of logins and new accounts from one
// address, and memory after a burst of large bodies. Clients that misbehave come from 127.0.0.2,
// real ones from 127.0.0.1 (both are this machine).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
using namespace std::chrono_literals;

// A sanitizer build's allocator keeps freed memory in quarantine and ignores glibc's trimming:
// the memory figures mean nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A raw connection from a chosen loopback address.
struct Raw {
    int fd = -1;
    Raw(const char* from, int port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, from, &src.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Raw() {
        if (fd >= 0) ::close(fd);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    bool send(const std::string& s) {
        return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
    }
    // Everything the server sends until it closes or `wait` passes with nothing new.
    std::string read_all(std::chrono::milliseconds wait = 10s) {
        std::string got;
        char buf[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, int(wait.count())) <= 0) break;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }
    // True when the server has closed the connection (within `wait`).
    bool closed_by_server(std::chrono::milliseconds wait) {
        auto until = std::chrono::steady_clock::now() + wait;
        char buf[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return true;
        }
        return false;
    }
};

int status_of(const std::string& response) {
    return response.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(response.c_str() + 9) : 0;
}

json body_of(const std::string& response) {
    auto at = response.find("\r\n\r\n");
    return at == std::string::npos ? json() : json::parse(response.substr(at + 4), nullptr, false);
}

long status_kib(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

struct ServerLimits : ::testing::Test {
    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<BackendHttp> http;

    void SetUp() override { ZL_SKIP_WITHOUT_TEST_POSTGRES(); }
    void start(std::vector<std::string> extra = {}) {
        http.reset();
        server.reset();
        server = std::make_unique<ServerProcess>(dir.path() / "backend.db", std::move(extra));
        ASSERT_TRUE(server->ok()) << server->first_line();
        http = std::make_unique<BackendHttp>(server->port());
    }
    std::string title_file(const json& j) {
        auto p = dir.path() / "title.json";
        std::ofstream(p) << j.dump();
        return p.string();
    }
};

// Hundreds of connections that trickle a request head or sit idle hold no thread: real
// players are answered beside them, and a trickling head is cut off at its deadline however
// steadily its bytes come.
TEST_F(ServerLimits, SlowAndIdleConnectionsDoNotLockOutPlayers) {
    start({"--head-timeout", "2"});
    std::vector<std::unique_ptr<Raw>> crowd;
    for (int i = 0; i < 300; ++i) {
        crowd.push_back(std::make_unique<Raw>("127.0.0.2", server->port()));
        ASSERT_GE(crowd.back()->fd, 0) << i;
        if (i % 2 == 0) crowd.back()->send("POST /Client/GetTime HTTP/1.1\r\nHost: x\r\n");
    }
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto me = http->login("player-" + std::to_string(i));
        ASSERT_FALSE(me.ticket.empty());
        EXPECT_EQ(http->call("GetTime", json::object(), me.ticket).http, 200);
    }
    // A head sent a byte at a time never finishes within its deadline: the server closes it.
    Raw trickle("127.0.0.2", server->port());
    const std::string head = "POST /Client/GetTime HTTP/1.1\r\nHost: somewhere.example\r\n";
    bool closed = false;
    auto until = std::chrono::steady_clock::now() + 30s;
    for (size_t i = 0; !closed && std::chrono::steady_clock::now() < until; ++i) {
        trickle.send(std::string(1, head[i % head.size()]));
        closed = trickle.closed_by_server(300ms);
    }
    EXPECT_TRUE(closed);
    // The half-sent heads of the crowd are gone too; the idle ones may stay.
    EXPECT_TRUE(crowd[0]->closed_by_server(10s));
}

// One address may hold only so many connections; the next is answered 429 (1342) and closed,
// while other addresses connect as before.
TEST_F(ServerLimits, ConnectionsPerAddressAreCapped) {
    start({"--max-per-address", "20"});
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 20; ++i) held.push_back(std::make_unique<Raw>("127.0.0.2", server->port()));
    Raw extra("127.0.0.2", server->port());
    std::string answer = extra.read_all();
    EXPECT_EQ(status_of(answer), 429) << answer;
    EXPECT_EQ(body_of(answer).value("errorCode", 0), 1342);
    auto me = http->login("player");
    EXPECT_FALSE(me.ticket.empty());
    // A connection let go of makes room again.
    held.pop_back();
    std::this_thread::sleep_for(200ms);
    Raw again("127.0.0.2", server->port());
    again.send(
        "POST /Client/GetTime HTTP/1.1\r\nContent-Type: application/json\r\n"
        "Content-Length: 2\r\nConnection: close\r\n\r\n{}");
    EXPECT_EQ(status_of(again.read_all()), 401);
}

// The head alone decides: too long, too many headers, a body larger than the call may carry,
// a missing ticket, all answered before a byte of the body is sent.
TEST_F(ServerLimits, HeadsAreJudgedBeforeTheBodyIsRead) {
    start();
    auto me = http->login("player");
    struct Case {
        const char* what;
        std::string head;
        int status, error;
    } cases[] = {
        {"a body over 4 MB declared",
         "POST /Client/UpdateUserData HTTP/1.1\r\nX-Authorization: " + me.ticket +
             "\r\nContent-Type: application/json\r\n"
             "Content-Length: 100000000\r\n\r\n",
         413, 1068},
        {"a login body of a megabyte",
         "POST /Client/LoginWithAndroidDeviceID HTTP/1.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 1000000\r\n\r\n",
         413, 1068},
        {"no ticket",
         "POST /Client/UpdateUserData HTTP/1.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 1000000\r\n\r\n",
         401, 1074},
        {"a forged ticket",
         "POST /Client/UpdateUserData HTTP/1.1\r\nX-Authorization: forged\r\n"
         "Content-Type: application/json\r\nContent-Length: 1000000\r\n\r\n",
         401, 1100},
        {"a request line of 5000 bytes", "POST /Client/" + std::string(5000, 'x') + " HTTP/1.1\r\n",
         414, 1071},
        {"a head of 20000 bytes",
         "POST /Client/GetTime HTTP/1.1\r\nX-Padding: " + std::string(20000, 'x'), 431, 1071},
        {"a chunked body",
         "POST /Client/GetTime HTTP/1.1\r\nContent-Type: application/json\r\n"
         "Transfer-Encoding: chunked\r\n\r\n",
         411, 1071},
        {"not HTTP", "HELLO\r\n\r\n", 400, 1071},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Raw raw("127.0.0.1", server->port());
        ASSERT_TRUE(raw.send(c.head));
        std::string answer = raw.read_all();
        EXPECT_EQ(status_of(answer), c.status) << answer.substr(0, 200);
        EXPECT_EQ(body_of(answer).value("errorCode", 0), c.error);
    }
}

// A burst of logins and new accounts from one address is slowed (429 with Retry-After) while
// another address is served; the limits come from the title file.
TEST_F(ServerLimits, ABurstFromOneAddressIsSlowedOthersAreServed) {
    start({"--title", title_file({{"title_id", "zulan"},
                                  {"rate_limits",
                                   {{{"call", "LoginWithAndroidDeviceID"},
                                     {"per", "address"},
                                     {"count", 30},
                                     {"seconds", 600}},
                                    {{"call", "CreateAccount"},
                                     {"per", "address"},
                                     {"count", 10},
                                     {"seconds", 600}}}}})});
    auto login_from = [&](const char* from, const std::string& device) {
        Raw raw(from, server->port());
        std::string body =
            json{{"TitleId", "zulan"}, {"AndroidDeviceId", device}, {"CreateAccount", true}}.dump();
        raw.send(
            "POST /Client/LoginWithAndroidDeviceID HTTP/1.1\r\nContent-Type: "
            "application/json\r\nConnection: close\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
        return raw.read_all();
    };
    int created = 0, slowed = 0;
    for (int i = 0; i < 20; ++i) {
        std::string answer = login_from("127.0.0.2", "burst-" + std::to_string(i));
        if (status_of(answer) == 200) ++created;
        if (status_of(answer) == 429) {
            ++slowed;
            EXPECT_EQ(body_of(answer).value("errorCode", 0), 1199);
            EXPECT_NE(answer.find("Retry-After: "), std::string::npos);
        }
    }
    EXPECT_EQ(created, 10);
    EXPECT_EQ(slowed, 10);
    // Signing in to an account made before is a login, not a creation: still allowed.
    EXPECT_EQ(status_of(login_from("127.0.0.2", "burst-0")), 200);
    // Another address is served all along.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(status_of(login_from("127.0.0.1", "other-" + std::to_string(i))), 200);
    // Past the logins' own limit even known devices wait.
    int refused = 0;
    for (int i = 0; i < 15; ++i) refused += status_of(login_from("127.0.0.2", "burst-0")) == 429;
    EXPECT_GT(refused, 0);
}

// Large bodies in a burst are held within a budget and their memory handed back afterwards.
TEST_F(ServerLimits, MemoryComesBackAfterABurstOfLargeBodies) {
    start({"--title", title_file({{"title_id", "zulan"}})});  // no rate limits
    long before = status_kib(server->pid(), "VmRSS:");
    ASSERT_GT(before, 0);
    json data;
    for (int k = 0; k < 10; ++k) data["k" + std::to_string(k)] = std::string(300001, 'x');
    const std::string body = json{{"Data", data}}.dump();  // refused after it is read
    std::vector<std::thread> burst;
    std::atomic<int> answered{0};
    for (int t = 0; t < 32; ++t)
        burst.emplace_back([&, t] {
            auto me = BackendHttp(server->port()).login("big-" + std::to_string(t));
            httplib::Client c("127.0.0.1", server->port());
            c.set_write_timeout(120);  // a body may wait its turn for room
            c.set_read_timeout(120);
            for (int i = 0; i < 3; ++i) {
                auto res = c.Post("/Client/UpdateUserData", {{"X-Authorization", me.ticket}}, body,
                                  "application/json");
                if (res && json::parse(res->body, nullptr, false).value("errorCode", 0) == 1146)
                    ++answered;
            }
        });
    for (auto& t : burst) t.join();
    EXPECT_EQ(answered, 32 * 3);
    if (kSanitized) GTEST_SKIP() << "memory figures are the sanitizer's own";
    // 96 bodies of 3 MB went through; at most 64 MB of them were held at once.
    long peak = status_kib(server->pid(), "VmHWM:");
    EXPECT_LT(peak, before + 400 * 1024) << "peak " << peak << " KiB";
    long after = 0;
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(100ms);
        after = status_kib(server->pid(), "VmRSS:");
        if (after < before + 64 * 1024) break;
    }
    EXPECT_LT(after, before + 64 * 1024) << "before " << before << " KiB, after " << after;
}

}  // namespace
}  // namespace zl::test
