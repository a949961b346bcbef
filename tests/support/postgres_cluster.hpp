#pragma once
// A private PostgreSQL cluster for the tests of one test process: initdb on a temporary folder,
// the server started with pg_ctl on a free loopback port (no Unix socket), stopped and removed
// when the process ends. Run as root, the cluster is made and run as the system's "postgres"
// user, as PostgreSQL refuses to run as root.
//
// The server tests run on PostgreSQL when ZULAN_TEST_DB=postgresql (ctest's "postgresql."
// copies of them): every database file a test names then stands for a database of its own in
// this cluster (tests/support/server_process.cpp).
#include <filesystem>
#include <string>

namespace zl::test {

// True when the tests run against PostgreSQL (ZULAN_TEST_DB=postgresql).
bool postgres_tests();

// The folder PostgreSQL's programs are in, or "" with `why` when they are not installed.
std::string postgres_bin_dir(std::string& why);

class PostgresCluster {
  public:
    // This process's cluster, started on first use; nullptr (with `why`) when it cannot be.
    static PostgresCluster* shared(std::string& why);

    // The address of the database that stands for `name`: made empty the first time a name is
    // asked for, the same database after that.
    std::string database(const std::string& name);
    // A new empty database.
    std::string fresh_database();
    int port() const { return port_; }
    std::string admin_url() const;

    ~PostgresCluster();

  private:
    PostgresCluster() = default;
    bool start(std::string& why);
    int run(const std::string& command) const;

    std::string bin_, folder_, user_;
    int port_ = 0;
    bool running_ = false;
    int owner_ = 0;  // the process that started it (a forked child never stops it)
};

// "" when a test that needs PostgreSQL may go on; otherwise why it is skipped: PostgreSQL is not
// installed. Under CI=true it never skips (the test then fails on the missing cluster).
std::string postgres_missing();
#define ZL_SKIP_WITHOUT_POSTGRES()                                            \
    do {                                                                      \
        if (std::string why_ = ::zl::test::postgres_missing(); !why_.empty()) \
            GTEST_SKIP() << why_;                                             \
    } while (0)
// The same for the server tests when they run on PostgreSQL (ZULAN_TEST_DB=postgresql).
#define ZL_SKIP_WITHOUT_TEST_POSTGRES()                               \
    do {                                                              \
        if (::zl::test::postgres_tests()) ZL_SKIP_WITHOUT_POSTGRES(); \
    } while (0)

// The --db argument for a test's database file: the file itself, or under ZULAN_TEST_DB=postgresql
// the address of the cluster database that stands for it. Fails the calling test when the
// cluster cannot start.
std::string test_database(const std::filesystem::path& file);

}  // namespace zl::test
