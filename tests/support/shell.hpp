#pragma once
// A shell command line run from a test: its output (stdout, and stderr where the line sends it
// there) and its status.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace zl::testkit {

struct ShellResult {
    int status;  // as pclose gives it (WEXITSTATUS for the exit code); -1 if it did not run
    std::string out;
};

inline ShellResult run_shell(const std::string& cmd) {
    ShellResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}

// The same with the exit code in `status` (-1 when it did not exit by itself).
inline ShellResult run_shell_exit(const std::string& cmd) {
    ShellResult r = run_shell(cmd);
    r.status = r.status != -1 && WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
    return r;
}

}  // namespace zl::testkit
