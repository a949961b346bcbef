#pragma once
// Starts build/zulan-server on a free loopback port for one test and stops it afterwards.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zl::test {

class ServerProcess {
  public:
    // Starts the server on `db` with extra arguments (e.g. {"--title", file}). ok() tells whether
    // it printed its listening line. What it writes on stderr is kept (error_output()) and passed
    // on to the test's stderr when it ends.
    explicit ServerProcess(std::filesystem::path db, std::vector<std::string> extra = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& first_line() const { return first_line_; }
    // Sends SIGTERM and waits; returns the exit status (or -1).
    int stop();
    // For a server that refused to start: waits (at most ten seconds) for it to end by itself and
    // returns its exit status (or -1 when it ended by a signal or had to be killed).
    int wait_exit();
    // Everything the server has written on stderr so far.
    std::string error_output() const;

  private:
    int end(bool terminate);

    pid_t pid_ = -1;
    int port_ = 0;
    int exit_status_ = -1;
    int err_fd_ = -1;  // an in-memory file the server's stderr goes to
    std::string first_line_;
};

}  // namespace zl::test
