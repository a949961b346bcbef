// The worker's TLS certificates: a bundle named for a request, or for every request that names
// none (what the phone sets from the system's store), is the one libcurl checks answers against.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/net/http_worker.hpp"
#include "tests/store/store_test_dir.hpp"
#include "tests/support/server_process.hpp"

namespace {

using namespace std::chrono_literals;

TEST(HttpWorkerTls, TheNamedCertificateBundleIsTheOneTlsUses) {
    zl::test::TempDir dir;
    zl::test::ServerProcess server(dir.path() / "backend.db");
    ASSERT_TRUE(server.ok()) << server.first_line();
    zl::net::HttpWorker worker;
    // HTTPS to a plain HTTP server: the TLS handshake fails whatever the store; a store that
    // cannot be read fails before it, as such.
    auto ask = [&](const std::string& ca) {
        zl::net::HttpRequest r;
        r.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/Client/GetTime";
        r.ca_file = ca;
        r.timeout_ms = 5000;
        worker.submit(r);
        EXPECT_TRUE(worker.wait_all_finished(10s));
        auto done = worker.take_finished();
        return done.empty() ? zl::net::HttpResponse{} : done.front();
    };
    const std::string missing = (dir.path() / "no-such-bundle.pem").string();
    const std::string bad_store = "Problem with the SSL CA cert";
    auto own = ask("");
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.transport_error.find(bad_store), std::string::npos) << own.transport_error;
    auto named = ask(missing);
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(named.transport_error.find(bad_store), std::string::npos) << named.transport_error;
    zl::net::set_ca_file(missing);
    auto every = ask("");
    zl::net::set_ca_file("");
    EXPECT_NE(every.transport_error.find(bad_store), std::string::npos) << every.transport_error;
    EXPECT_EQ(zl::net::ca_file(), "");
}

}  // namespace
