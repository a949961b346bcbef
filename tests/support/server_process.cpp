/*
 * Runs the server as a child process with stdout on a pipe and stderr in an in-memory file. The
 * constructor blocks until the first line of output, which gives the port, is complete, the output
 * ends or ten seconds pass. stop(), wait_exit() and the destructor all go through end(), which
 * reaps the child once and keeps its exit status.
 */
#include "tests/support/server_process.hpp"

#include "tests/support/postgres_cluster.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zl::test {

ServerProcess::ServerProcess(std::filesystem::path db, std::vector<std::string> extra) {
    int out[2];
    if (pipe(out) != 0) return;
    err_fd_ = memfd_create("zulan-server-stderr", MFD_CLOEXEC);
    // Built before the fork, as test_database() may have to start the cluster; port 0 leaves the
    // choice to the server, which prints it.
    std::vector<std::string> args = {ZULAN_SERVER_BINARY, "--db", test_database(db), "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
        // The server goes with the test process, even when the test crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        if (err_fd_ >= 0) dup2(err_fd_, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit() skips the exit handlers inherited from the test process.
        _exit(127);
    }
    // With the parent's write end open, a server that died early would never show as end of file
    // below.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        return;
    }
    // The first line, within ten seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        ssize_t n = read(out[0], &c, 1);
        if (n <= 0) break;
        if (c == '\n') break;
        line += c;
    }
    close(out[0]);
    first_line_ = line;
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.rfind(prefix, 0) == 0) port_ = std::atoi(line.c_str() + prefix.size());
}

int ServerProcess::stop() {
    return end(true);
}

int ServerProcess::wait_exit() {
    return end(false);
}

int ServerProcess::end(bool terminate) {
    // Already reaped or never started: kill() with -1 would signal every process it may.
    if (pid_ <= 0) return exit_status_;
    if (terminate) kill(pid_, SIGTERM);
    // A server that does not end within 10 s fails the test instead of hanging it.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) usleep(10000);
    }
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    port_ = 0;
    exit_status_ = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string err = error_output();
    if (!err.empty()) std::fputs(err.c_str(), stderr);
    return exit_status_;
}

std::string ServerProcess::error_output() const {
    std::string text;
    if (err_fd_ < 0) return text;
    char buf[4096];
    off_t at = 0;
    // pread() takes its own offset: the descriptor shares its file position with the server's
    // stderr, so read() would move where the server writes next.
    for (ssize_t n; (n = pread(err_fd_, buf, sizeof buf, at)) > 0; at += n) text.append(buf, n);
    return text;
}

ServerProcess::~ServerProcess() {
    stop();
    if (err_fd_ >= 0) close(err_fd_);
}

}  // namespace zl::test
