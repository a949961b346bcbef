// The backend server under load: N simulated players (threads, one kept connection each) on
// loopback for a bounded time, each repeating a session of the game's calls: user data write and
// read, statistic post, a board. Prints requests per second, p50/p99/max latency and errors,
// then checks every player's last user-data write and statistic read back. The server runs as
// its own process (build/zulan-server) on a fresh database, with bench/backend_title.json, whose
// rate limits are raised so the players can call as fast as the server answers.
// With "attack" the same runs while this process attacks the server from other loopback
// addresses: 300 connections trickling a request head a byte a second (127.0.0.2), 300 idle
// ones (127.0.0.5), new-account logins from eight connections at once (127.0.0.3), 4 MB bodies
// without a ticket from eight connections at once (127.0.0.4).
// With "db=postgresql://..." the server runs on that PostgreSQL database (emptied first), and
// with "processes=N" as N processes on it, the players spread over them in turn as a load
// balancer would (bench/backend_processes.sh starts a PostgreSQL of its own for this).
//   bench_backend_load [players=200] [seconds=10] [attack] [db=URL] [processes=N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/db.hpp"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The port stays 0 until the server's startup line has been read, and main takes that as a failed
// start. The pid is kept for stopping the process at the end.
struct Server {
    pid_t pid = -1;
    int port = 0;
};

Server start_server(const std::string& db) {
    int out[2];
    if (pipe(out) != 0) return {};
    Server s;
    s.pid = fork();
    if (s.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(ZULAN_SERVER_BINARY, ZULAN_SERVER_BINARY, "--db", db.c_str(), "--port", "0",
              "--title", ZULAN_BENCH_TITLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    auto at = line.rfind(':');
    if (line.rfind("listening on ", 0) == 0 && at != std::string::npos)
        s.port = std::atoi(line.c_str() + at + 1);
    return s;
}

// Each entry is written by its own thread alone during the run and read by main after the join, so
// it needs no lock.
struct Player {
    std::string device, ticket, id;
    // Last values the server confirmed; -1 means none. A failed write leaves the earlier value to
    // be checked.
    int last_coin = -1, last_stat = -1;
    std::vector<double> latencies_ms;
    int requests = 0, errors = 0;
};

struct Caller {
    httplib::Client http;
    explicit Caller(int port) : http("127.0.0.1", port) {
        http.set_keep_alive(true);
        // Without this, small requests could wait in the socket for an earlier acknowledgement and
        // distort the latencies.
        http.set_tcp_nodelay(true);
        http.set_read_timeout(30);
    }
    // Returns the reply's data, or null on any failure.
    json call(Player& p, const std::string& name, const json& body) {
        httplib::Headers h;
        // The login goes out without the header, since the ticket is still empty then.
        if (!p.ticket.empty()) h.emplace("X-Authorization", p.ticket);
        auto t0 = Clock::now();
        auto res = http.Post(("/Client/" + name).c_str(), h, body.dump(), "application/json");
        // Recorded before the reply is judged, so failed calls count in the latencies too; parsing
        // the reply does not.
        p.latencies_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ++p.requests;
        if (!res || res->status != 200) {
            ++p.errors;
            // Only a player's first error can be printed, which keeps a dead server from flooding
            // stderr.
            if (p.errors <= 1)
                std::fprintf(stderr, "bench: %s: %s\n", name.c_str(),
                             res ? (std::to_string(res->status) + " " + res->body).c_str()
                                 : httplib::to_string(res.error()).c_str());
            return nullptr;
        }
        // With exceptions off, bad JSON comes back as a discarded value; a throw here would end
        // the whole process from a worker thread.
        json j = json::parse(res->body, nullptr, false);
        if (j.is_discarded() || j.value("code", 0) != 200) {
            ++p.errors;
            return nullptr;
        }
        // A missing "data" key yields null too, but is not counted as an error.
        return j["data"];
    }
};

int connect_from(const char* from, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in src{}, dst{};
    src.sin_family = dst.sin_family = AF_INET;
    inet_pton(AF_INET, from, &src.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
    dst.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends a request and reads until the server closes; the answer's status, or 0.
int send_request(int fd, const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += size_t(n);
    }
    std::string got;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    ::close(fd);
    return got.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(got.c_str() + 9) : 0;
}

struct Attack {
    std::atomic<bool> stop{false};
    std::atomic<int> logins_ok{0}, logins_slowed{0}, big_refused{0}, reopened{0};
    std::vector<std::thread> threads;

    void start(int port) {
        // Slow and idle crowds, opened again whenever the server closes them.
        for (const char* from : {"127.0.0.2", "127.0.0.5"}) {
            bool slow = std::string(from) == "127.0.0.2";
            threads.emplace_back([this, port, from, slow] {
                std::vector<int> fds(300, -1);
                while (!stop) {
                    for (int& fd : fds) {
                        if (fd >= 0) {
                            pollfd p{fd, POLLIN, 0};
                            char c;
                            if (poll(&p, 1, 0) > 0 && ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0) {
                                ::close(fd);
                                fd = -1;
                            }
                        }
                        if (fd < 0) {
                            fd = connect_from(from, port);
                            ++reopened;
                            if (slow && fd >= 0)
                                ::send(fd, "POST /Client/GetTime HTTP/1.1\r\n", 31, MSG_NOSIGNAL);
                        } else if (slow) {
                            ::send(fd, "X", 1, MSG_NOSIGNAL);
                        }
                    }
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                }
                for (int fd : fds)
                    if (fd >= 0) ::close(fd);
            });
        }
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([this, port, t] {
                for (int i = 0; !stop; ++i) {
                    std::string body = json{
                        {"TitleId", "zulan"},
                        {"AndroidDeviceId",
                         "attacker-" + std::to_string(t) + "-" + std::to_string(i)},
                        {"CreateAccount",
                         true}}.dump();
                    int fd = connect_from("127.0.0.3", port);
                    if (fd < 0) continue;
                    int status = send_request(
                        fd,
                        "POST /Client/LoginWithAndroidDeviceID HTTP/1.1\r\nContent-Type: "
                        "application/json\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
                    (status == 200 ? logins_ok : logins_slowed) += status == 200 || status == 429;
                }
            });
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([this, port] {
                const std::string big =
                    "POST /Client/UpdateUserData HTTP/1.1\r\nContent-Type: application/json\r\n"
                    "Content-Length: 4000000\r\n\r\n" +
                    std::string(4000000, ' ');
                while (!stop) {
                    int fd = connect_from("127.0.0.4", port);
                    if (fd < 0) continue;
                    big_refused += send_request(fd, big) == 401;
                }
            });
    }
    void finish() {
        stop = true;
        for (auto& t : threads) t.join();
    }
};

long server_kib(pid_t pid, const char* field) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return -1;
    char line[256];
    long v = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, std::strlen(field)) == 0)
            v = std::atol(line + std::strlen(field));
    std::fclose(f);
    return v;
}

// Takes the element at rank q * n, capped at the last one: 200 samples and q 0.5 give index 100.
// It reorders v, so the samples lose their order.
double percentile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    size_t k = std::min(v.size() - 1, size_t(q * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

}  // namespace

int main(int argc, char** argv) {
    // Words first ("attack", "db=...", "processes=..."), then the numbers in their order.
    std::vector<std::string> numbers;
    bool attacked = false;
    std::string db;
    int processes = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "attack")
            attacked = true;
        else if (a.rfind("db=", 0) == 0)
            db = a.substr(3);
        else if (a.rfind("processes=", 0) == 0)
            processes = std::max(1, std::atoi(a.c_str() + 10));
        else
            numbers.push_back(a);
    }
    int players = numbers.size() > 0 ? std::atoi(numbers[0].c_str()) : 200;
    double seconds = numbers.size() > 1 ? std::atof(numbers[1].c_str()) : 10;
    auto dir = std::filesystem::temp_directory_path() / ("zulan-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (db.empty()) {
        if (processes > 1) {
            std::fprintf(stderr, "bench: several processes need a db=postgresql://... address\n");
            return 2;
        }
        db = (dir / "backend.db").string();
    } else if (zs::Db::is_postgres(db)) {
        zs::Db::open(db)->exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
    }
    std::vector<Server> servers;
    for (int i = 0; i < processes; ++i) {
        servers.push_back(start_server(db));
        if (servers.back().port <= 0) {
            std::fprintf(stderr, "bench: the server did not start\n");
            return 1;
        }
    }
    Server server = servers[0];
    std::vector<Player> all(static_cast<size_t>(players));
    std::atomic<bool> go{false};
    auto deadline = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < players; ++i) {
        threads.emplace_back([&, i] {
            Player& p = all[size_t(i)];
            p.device = "bench-device-" + std::to_string(i);
            Caller c(servers[size_t(i % processes)].port);
            while (!go) std::this_thread::yield();
            json login = c.call(
                p, "LoginWithAndroidDeviceID",
                {{"TitleId", "zulan"}, {"AndroidDeviceId", p.device}, {"CreateAccount", true}});
            if (login.is_null()) return;
            p.ticket = login["SessionTicket"];
            p.id = login["PlayFabId"];
            for (int round = 0; Clock::now() < deadline; ++round) {
                int value = round * 1000 + i;
                if (!c.call(p, "UpdateUserData",
                            {{"Data", {{"count_coin", std::to_string(value)}}}})
                         .is_null())
                    p.last_coin = value;
                c.call(p, "GetUserData", {{"Keys", {"count_coin"}}});
                if (!c.call(p, "UpdatePlayerStatistics",
                            {{"Statistics", {{{"StatisticName", "best_time"}, {"Value", value}}}}})
                         .is_null())
                    p.last_stat = value;
                c.call(p, "GetLeaderboard",
                       {{"StatisticName", "best_time"},
                        {"StartPosition", 0},
                        {"MaxResultsCount", 20}});
            }
        });
    }
    Attack attack;
    if (attacked) {
        attack.start(server.port);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the crowds in place first
    }
    auto t0 = Clock::now();
    deadline =
        t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    go = true;
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    if (attacked) {
        attack.finish();
        std::printf(
            "attack: logins from one address answered %d, slowed (429) %d; 4 MB bodies "
            "without a ticket refused %d; crowd connections opened %d; server peak "
            "memory %.0f MiB, now %.0f MiB\n",
            attack.logins_ok.load(), attack.logins_slowed.load(), attack.big_refused.load(),
            attack.reopened.load(), server_kib(server.pid, "VmHWM:") / 1024.0,
            server_kib(server.pid, "VmRSS:") / 1024.0);
    }

    std::vector<double> lat;
    int requests = 0, errors = 0;
    for (auto& p : all) {
        lat.insert(lat.end(), p.latencies_ms.begin(), p.latencies_ms.end());
        requests += p.requests;
        errors += p.errors;
    }
    // Every player's last write, read back (through the first process, whose boards take other
    // processes' commits within 50 ms: waited for first).
    if (processes > 1) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int mismatches = 0;
    Caller check(server.port);
    std::map<std::string, int> board;
    for (int start = 0; start < players; start += 100) {
        Player any;
        for (auto& p : all)
            if (!p.ticket.empty()) {
                any.ticket = p.ticket;
                break;
            }
        json page = check.call(
            any, "GetLeaderboard",
            {{"StatisticName", "best_time"}, {"StartPosition", start}, {"MaxResultsCount", 100}});
        if (page.is_null()) continue;
        for (auto& e : page["Leaderboard"]) board[e["PlayFabId"]] = e["StatValue"];
    }
    for (auto& p : all) {
        json d = check.call(p, "GetUserData", {{"Keys", {"count_coin"}}});
        bool coin_ok = !d.is_null() && d["Data"].contains("count_coin") &&
                       d["Data"]["count_coin"]["Value"] == std::to_string(p.last_coin);
        bool stat_ok = board.count(p.id) && board[p.id] == p.last_stat;
        if (!coin_ok || !stat_ok) {
            if (++mismatches <= 2)
                std::fprintf(stderr, "bench: %s coin %d/%s stat %d/%d\n", p.id.c_str(), p.last_coin,
                             d.is_null() ? "?" : d.dump().c_str(), p.last_stat,
                             board.count(p.id) ? board[p.id] : -1);
        }
    }
    std::printf("players: %d  processes: %d  time: %.1f s  requests: %d  req/s: %.0f\n", players,
                processes, elapsed, requests, requests / elapsed);
    std::printf("latency ms: p50 %.2f  p99 %.2f  max %.2f\n", percentile(lat, 0.5),
                percentile(lat, 0.99), *std::max_element(lat.begin(), lat.end()));
    std::printf("errors: %d  last writes read back wrong: %d of %d players\n", errors, mismatches,
                players);
    for (auto& s : servers) kill(s.pid, SIGTERM);
    for (auto& s : servers) waitpid(s.pid, nullptr, 0);
    std::filesystem::remove_all(dir);
    return errors == 0 && mismatches == 0 ? 0 : 1;
}
