// zulan-server: the game's backend, speaking the PlayFab Client API, on an SQLite file or on
// PostgreSQL (where several zulan-server processes can serve one database side by side).
//   zulan-server --db FILE|URL [--port N] [--host ADDR] [--title FILE] [--project FILE] [--log]
//   --db FILE       an SQLite database file (created if missing), or
//   --db URL        a PostgreSQL database: postgresql://user[:password]@host[:port]/name (the
//                   database must exist; its tables are made by the first server to open it)
//   --port N        0 (the default) picks a free port
//   --host ADDR     127.0.0.1 by default: only this machine can connect unless told otherwise
//   --title FILE    the title served (default: the game's server/title.json); a file without a
//                   "title_id" serves the project's backend.title_id
//   --project FILE  the project.json the title id is read from (default: the game's)
//   --log           one line per request on standard error
//   --max-per-address N   connections open at once from one address (512)
//   --workers N           threads running calls (32)
//   --head-timeout SEC    time a request's head may take to arrive (10)
//   --verify              verified score runs: ExecuteCloudScript "submitRun" plays each
//                         run's recording again in a worker (build/zulan-verify) on the game's
//                         content, and only such runs post best_time and time_score_N
//   --verifier FILE       the verifier program (implies --verify)
//   --content DIR         the content the verifier plays on (the game's content/)
//   --verify-workers N    recordings played at once (one per core)
// The first line on standard output is "listening on http://<host>:<port>".
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>

#include "server/backend.hpp"
#include "server/http_server.hpp"
#include "server/title.hpp"
#include "server/verifier.hpp"

namespace {

const char* kUsage =
    "usage: zulan-server --db FILE|postgresql://... [--port N] [--host ADDR] [--title FILE] "
    "[--project FILE] "
    "[--log] [--max-per-address N] [--workers N] [--head-timeout SEC] [--verify] "
    "[--verifier FILE] [--content DIR] [--verify-workers N]\n";

}  // namespace

int main(int argc, char** argv) {
    std::string db, host = "127.0.0.1", title_file = ZULAN_SERVER_TITLE,
                    project = ZULAN_PROJECT_FILE;
    std::string verifier = ZULAN_VERIFIER, content = ZULAN_SERVER_CONTENT;
    int port = 0;
    bool log = false, verify = false;
    zs::VerifyLimits verify_limits;
    zs::HttpLimits limits;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--db") {
            if (!value(db)) break;
        } else if (a == "--host") {
            if (!value(host)) break;
        } else if (a == "--title") {
            if (!value(title_file)) break;
        } else if (a == "--project") {
            if (!value(project)) break;
        } else if (a == "--port") {
            if (!value(v)) break;
            char* end = nullptr;
            long p = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || p < 0 || p > 65535) {
                std::fprintf(stderr, "zulan-server: --port takes 0 to 65535\n");
                return 2;
            }
            port = int(p);
        } else if (a == "--max-per-address" || a == "--workers") {
            if (!value(v)) break;
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || n < 1 || n > 1000000) {
                std::fprintf(stderr, "zulan-server: %s takes a whole number above 0\n",
                             argv[i - 1]);
                return 2;
            }
            (a == "--workers" ? limits.workers : limits.max_per_address) = int(n);
        } else if (a == "--head-timeout") {
            if (!value(v)) break;
            char* end = nullptr;
            double t = std::strtod(v.c_str(), &end);
            if (!end || *end || !(t > 0) || t > 3600) {
                std::fprintf(stderr, "zulan-server: --head-timeout takes seconds above 0\n");
                return 2;
            }
            limits.head_timeout_sec = t;
        } else if (a == "--verify") {
            verify = true;
        } else if (a == "--verifier") {
            if (!value(verifier)) break;
            verify = true;
        } else if (a == "--content") {
            if (!value(content)) break;
        } else if (a == "--verify-workers") {
            if (!value(v)) break;
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || n < 1 || n > 1024) {
                std::fprintf(stderr, "zulan-server: --verify-workers takes 1 to 1024\n");
                return 2;
            }
            verify_limits.workers = int(n);
        } else if (a == "--log") {
            log = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "zulan-server: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (db.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string error;
    auto title = zs::read_title(title_file, zs::project_title_id(project), error);
    if (!title) {
        std::fprintf(stderr, "zulan-server: %s\n", error.c_str());
        return 1;
    }

    // SIGINT and SIGTERM end the server cleanly: every thread blocks them, one waits for them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        zs::Backend backend(*title, db);
        if (verify)
            backend.enable_verification(
                std::make_shared<zs::Verifier>(verifier, content, verify_limits));
        // Every connection is a descriptor: take all the system allows this process.
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
        }
        zs::HttpServer http(backend, limits);
        http.log_requests = log;
        int bound = http.bind(host, port);
        if (bound < 0) {
            std::fprintf(stderr, "zulan-server: cannot listen on %s:%d\n", host.c_str(), port);
            return 1;
        }
        std::printf("listening on http://%s:%d\n", host.c_str(), bound);
        std::fflush(stdout);
        std::atomic<bool> finished{false};
        std::thread waiter([&] {
            int sig = 0;
            sigwait(&stop_signals, &sig);
            // A stop asked for before the listener runs would be lost (cpp-httplib ignores it,
            // and the server would then listen for ever): wait for it to run, or to have ended.
            while (!finished && !http.is_running())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            http.stop();
        });
        bool ran = http.run();
        finished = true;
        // run() also returns when the listener fails; wake the waiter so it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        return ran ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zulan-server: %s\n", e.what());
        return 1;
    }
}
