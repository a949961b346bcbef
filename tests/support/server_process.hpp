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
    // it printed its listening line.
    explicit ServerProcess(std::filesystem::path db, std::vector<std::string> extra = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& first_line() const { return first_line_; }
    // Sends SIGTERM and waits; returns the exit status (or -1).
    int stop();

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string first_line_;
};

}  // namespace zl::test
