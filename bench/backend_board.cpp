// GetLeaderboard at any depth of a large board: a database of N players with a statistic each
// (random values, many ties) is made, the server core starts on it in this process (boards
// loaded from the database), and one kept connection asks for pages of 100 rows at random
// StartPositions over loopback HTTP. Prints the start-up load, p50/p99/max per request, and
// the same at the first and the last page. With a "postgresql://" address the database is that
// one (emptied first), filled in the database itself.
//   bench_backend_board [players=1000000] [requests=2000] [postgresql://...]
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/backend.hpp"
#include "server/http_server.hpp"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

long rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    long players = argc > 1 ? std::atol(argv[1]) : 1000000;
    int requests = argc > 2 ? std::atoi(argv[2]) : 2000;
    auto dir =
        std::filesystem::temp_directory_path() / ("zulan-board-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string file = argc > 3 ? argv[3] : (dir / "backend.db").string();
    bool postgres = zs::Db::is_postgres(file);
    std::string error;
    auto title =
        zs::parse_title(json{{"title_id", "bench"}, {"allow_client_statistics", true}}, "", error);
    if (!title) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (postgres) {
        auto db = zs::Db::open(file);
        db->exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
    }
    { zs::Backend schema(*title, file); }
    auto t0 = Clock::now();
    if (postgres) {
        // About 20 players per value, each statistic its own change number.
        auto db = zs::Db::open(file);
        zs::Stmt player(*db,
                        "INSERT INTO players (id, created) SELECT lpad(upper(to_hex(i)), 16, '0'), "
                        "0 FROM generate_series(0, ? - 1) AS i");
        player.bind(1, int64_t(players)).run();
        zs::Stmt stat(*db,
                      "INSERT INTO statistics (player_id, name, value, updated, seq) SELECT "
                      "lpad(upper(to_hex(i)), 16, '0'), 'best_time', "
                      "floor(random() * 50001)::bigint, i, i + 1 FROM generate_series(0, ? - 1) "
                      "AS i");
        stat.bind(1, int64_t(players)).run();
        db->exec("UPDATE counters SET value = (SELECT MAX(seq) FROM statistics)");
        db->exec("VACUUM ANALYZE");
    } else {
        zs::SqliteDb db(file);
        db.exec("PRAGMA synchronous=OFF");
        db.exec("BEGIN");
        zs::Stmt player(db, "INSERT INTO players (id, created) VALUES (?, 0)");
        zs::Stmt stat(db,
                      "INSERT INTO statistics (player_id, name, value, updated, seq) VALUES (?, "
                      "'best_time', ?, ?, ?)");
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> value(0, 50000);  // about 20 players per value
        char id[17];
        for (long i = 0; i < players; ++i) {
            std::snprintf(id, sizeof id, "%016lX", i);
            player.bind(1, std::string_view(id, 16)).run();
            player.reset();
            stat.bind(1, std::string_view(id, 16)).bind(2, int64_t(value(rng))).bind(3, i);
            stat.bind(4, i + 1).run();
            stat.reset();
        }
        db.exec("UPDATE counters SET value = (SELECT MAX(seq) FROM statistics)");
        db.exec("COMMIT");
    }
    std::printf("players: %ld (database made in %.1f s)\n", players, ms_since(t0) / 1000);

    t0 = Clock::now();
    zs::Backend backend(*title, file);
    std::printf("boards loaded at start: %.2f s, resident memory %.0f MiB\n", ms_since(t0) / 1000,
                rss_kib() / 1024.0);
    zs::HttpServer http(backend);
    int port = http.bind("127.0.0.1", 0);
    std::thread server([&] { http.run(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    httplib::Client c("127.0.0.1", port);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    auto login =
        c.Post("/Client/LoginWithCustomID",
               json{{"TitleId", "bench"}, {"CustomId", "reader"}, {"CreateAccount", true}}.dump(),
               "application/json");
    std::string ticket = json::parse(login->body)["data"]["SessionTicket"];
    auto ask = [&](long start) {
        auto t = Clock::now();
        auto res = c.Post(
            "/Client/GetLeaderboard", {{"X-Authorization", ticket}},
            json{{"StatisticName", "best_time"}, {"StartPosition", start}, {"MaxResultsCount", 100}}
                .dump(),
            "application/json");
        double ms = ms_since(t);
        if (!res || res->status != 200) std::fprintf(stderr, "a request failed\n");
        return ms;
    };
    auto report = [](const char* what, std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        std::printf("%s: %zu requests, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", what, ms.size(),
                    ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)],
                    ms.back());
    };
    std::mt19937 rng(11);
    std::uniform_int_distribution<long> where(0, std::max(0L, players - 100));
    std::vector<double> any, first, last;
    for (int i = 0; i < requests; ++i) any.push_back(ask(where(rng)));
    for (int i = 0; i < 200; ++i) first.push_back(ask(0));
    for (int i = 0; i < 200; ++i) last.push_back(ask(std::max(0L, players - 100)));
    report("random StartPosition, 100 rows", any);
    report("StartPosition 0", first);
    report("the last page", last);

    http.stop();
    server.join();
    std::filesystem::remove_all(dir);
    return 0;
}
