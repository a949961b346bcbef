/*
 * Finds PostgreSQL's programs, runs one throwaway cluster per test process and hands out addresses
 * of databases in it. A test's file name enters test_database(), which returns it unchanged unless
 * the tests run on PostgreSQL; then shared() starts the cluster on first use and database() maps
 * the name to a database made by fresh_database(). The cluster and the outcome of its one start
 * are process-wide, guarded by g_mutex. start() records the process id last, and the destructor
 * stops the server and removes the folder only in that process.
 */
#include "tests/support/postgres_cluster.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "server/db.hpp"

namespace zl::test {

namespace fs = std::filesystem;

bool postgres_tests() {
    const char* v = std::getenv("ZULAN_TEST_DB");
    return v && std::string(v) == "postgresql";
}

std::string postgres_bin_dir(std::string& why) {
    // Debian keeps the server's programs out of PATH, one folder per major version.
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(e.path() / "bin" / "initdb") && fs::exists(e.path() / "bin" / "pg_ctl"))
            found.push_back(e.path() / "bin");
    if (!found.empty()) {
        // Compares versions as numbers: as text "9" would sort after "15" and the older server
        // would be picked.
        std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
            return std::atoi(a.parent_path().filename().c_str()) <
                   std::atoi(b.parent_path().filename().c_str());
        });
        return found.back().string();
    }
    if (const char* path = std::getenv("PATH")) {
        std::string p = path;
        for (size_t at = 0; at <= p.size();) {
            size_t end = p.find(':', at);
            if (end == std::string::npos) end = p.size();
            fs::path dir = p.substr(at, end - at);
            if (fs::exists(dir / "initdb") && fs::exists(dir / "pg_ctl")) return dir.string();
            at = end + 1;
        }
    }
    why =
        "PostgreSQL's initdb and pg_ctl are not installed (Debian: postgresql; scripts/setup "
        "installs it)";
    return {};
}

namespace {

// Binding to port 0 lets the kernel choose, and getsockname() tells which port it was. The socket
// is closed before the server starts, so another process can take the port in between, which is
// why start() tries several.
int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Closes the quote, adds an escaped one and opens it again: it's becomes 'it'\''s', one word to
// the shell.
std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::mutex g_mutex;
std::unique_ptr<PostgresCluster> g_cluster;
std::string g_failure;
bool g_tried = false;

}  // namespace

PostgresCluster* PostgresCluster::shared(std::string& why) {
    std::lock_guard lock(g_mutex);
    if (!g_tried) {
        // Set before the attempt, so a failed start is not repeated: later calls get nullptr and
        // the same reason at once.
        g_tried = true;
        std::unique_ptr<PostgresCluster> c(new PostgresCluster);
        if (c->start(g_failure)) {
            g_cluster = std::move(c);
            // Stopped when the test process ends, however many tests used it.
            std::atexit([] { g_cluster.reset(); });
        }
    }
    why = g_failure;
    return g_cluster.get();
}

int PostgresCluster::run(const std::string& command) const {
    std::string full = command;
    if (!user_.empty()) full = "runuser -u " + user_ + " -- " + command;
    return std::system((full + " >/dev/null 2>&1").c_str());
}

bool PostgresCluster::start(std::string& why) {
    bin_ = postgres_bin_dir(why);
    if (bin_.empty()) return false;
    char pattern[] = "/tmp/zulan-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
        why = "cannot make a temporary folder for the cluster";
        return false;
    }
    folder_ = pattern;
    if (geteuid() == 0) {
        passwd* pw = getpwnam("postgres");
        if (!pw) {
            why = "running as root and there is no \"postgres\" user to run PostgreSQL as";
            return false;
        }
        user_ = "postgres";
        // mkdtemp() makes the folder for its owner alone, here root, so initdb run as postgres
        // could not write into it otherwise.
        if (chown(folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            why = "cannot give the cluster's folder to the postgres user";
            return false;
        }
    }
    std::string data = folder_ + "/data";
    if (run(shell_quoted(bin_ + "/initdb") + " -D " + shell_quoted(data) +
            " -U zulan -A trust --no-sync -E UTF8 --locale=C.UTF-8") != 0) {
        why = "initdb failed in " + folder_;
        return false;
    }
    // Loopback only, no socket file; durability is not the tests' concern.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = free_port();
        std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                              " -c unix_socket_directories= -c fsync=off"
                              " -c synchronous_commit=off -c max_connections=400";
        // -w makes pg_ctl wait, up to 30 seconds, until the server is ready, so success means
        // connections can be made. A port taken meanwhile makes it fail, and the next round picks
        // another.
        if (run(shell_quoted(bin_ + "/pg_ctl") + " -D " + shell_quoted(data) + " -w -t 30 -s -l " +
                shell_quoted(folder_ + "/log") + " -o " + shell_quoted(options) + " start") == 0) {
            running_ = true;
            owner_ = getpid();
            return true;
        }
    }
    why = "pg_ctl could not start the cluster (see " + folder_ + "/log)";
    return false;
}

PostgresCluster::~PostgresCluster() {
    // A start that failed leaves owner_ at 0, so this returns then too, and the folder named in
    // the reason stays on disk.
    if (owner_ != getpid()) return;
    // Waits for the server to be gone before its files are removed; immediate mode skips the
    // orderly shutdown, as the data is thrown away.
    if (running_)
        run(shell_quoted(bin_ + "/pg_ctl") + " -D " + shell_quoted(folder_ + "/data") +
            " -w -s -m immediate stop");
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string PostgresCluster::admin_url() const {
    return "postgresql://zulan@127.0.0.1:" + std::to_string(port_) + "/postgres";
}

std::string PostgresCluster::fresh_database() {
    static std::mutex m;
    static int next = 0;
    std::string name;
    {
        std::lock_guard lock(m);
        // Process id and counter, as in t4242_1: lowercase letters, digits and underscore need no
        // quoting in the SQL below.
        name = "t" + std::to_string(getpid()) + "_" + std::to_string(++next);
    }
    auto admin = zs::open_postgres(admin_url());
    admin->exec("CREATE DATABASE " + name);
    return "postgresql://zulan@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

std::string PostgresCluster::database(const std::string& name) {
    static std::mutex m;
    static std::map<std::string, std::string> made;
    // Held while the database is made, so two threads asking for one name get the same one.
    // fresh_database() locks a mutex of its own, so this does not deadlock.
    std::lock_guard lock(m);
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    return made[name] = fresh_database();
}

std::string postgres_missing() {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") return {};
    std::string why;
    if (postgres_bin_dir(why).empty()) return "skipped: " + why;
    return {};
}

std::string test_database(const fs::path& file) {
    if (!postgres_tests()) return file.string();
    std::string why;
    PostgresCluster* cluster = PostgresCluster::shared(why);
    if (!cluster) {
        ADD_FAILURE() << "no PostgreSQL cluster for the tests: " << why;
        return file.string();
    }
    return cluster->database(file.string());
}

}  // namespace zl::test
