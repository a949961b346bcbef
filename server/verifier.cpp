/*
 * Starts one worker process per call, feeds it input over a pipe, and turns whatever happens to it
 * into a VerifyOutcome. run() does all of this in order: pipes, fork, a poll loop that writes and
 * reads together, reaping, then sorting the ending into an answer or a crashed() object. verify()
 * first takes one of limits_.workers slots; level_digests() calls run() without a slot. The calls
 * share only busy_, which changes under mutex_, so several threads can be inside run() at once.
 */
#include "server/verifier.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace zs {

using json = nlohmann::json;
using namespace std::chrono;

Verifier::Verifier(std::filesystem::path program, std::filesystem::path content,
                   VerifyLimits limits)
    : program_(std::move(program)), content_(std::move(content)), limits_(limits) {
    // hardware_concurrency() may return 0; at least one worker is needed, or verify() would wait
    // for a slot forever.
    if (limits_.workers <= 0)
        limits_.workers = int(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// The "ok" key matters beyond verify(): level_digests() takes its presence as the sign of failure.
json crashed(const std::string& why) {
    return {{"ok", false}, {"why", why}, {"crashed", true}};
}

// Soft and hard limit are equal, so an unprivileged worker cannot raise its own limit again.
void set_limit(int resource, rlim_t value) {
    rlimit r{value, value};
    setrlimit(resource, &r);
}

// The most a worker may write: the recording of the run it replays (a recording is at most
// 1 MiB, and the longest run the verifier plays writes less than this).
constexpr rlim_t kMaxWrittenBytes = 16 << 20;

}  // namespace

VerifyOutcome Verifier::run(const std::vector<std::string>& args, const std::string& input) {
    VerifyOutcome out;
    const auto started = steady_clock::now();
    int in[2], res[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile; a stray copy of a
    // write end would hold back end of file.
    if (pipe2(in, O_CLOEXEC) != 0) {
        out.answer = crashed("no verifier: " + std::string(std::strerror(errno)));
        return out;
    }
    if (pipe2(res, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        out.answer = crashed("no verifier: " + std::string(std::strerror(errno)));
        return out;
    }
    // Everything the child needs is made before the fork: after it only system calls run.
    std::vector<std::string> all = {program_.string(), "--content", content_.string()};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of `all`, which must not change from here until the fork.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const rlim_t cpu = rlim_t(std::max(1, limits_.cpu_sec));
    const rlim_t memory = rlim_t(limits_.memory_bytes);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The replayed level records its run as the game does (the finish panel shows whether one
    // was kept, and that is part of the state): into a folder of the worker's own, removed with
    // it, and no file past kMaxWrittenBytes.
    std::string tmp_dir = (std::filesystem::temp_directory_path() / "zulan-verify-XXXXXX").string();
    // mkdtemp fills in the X's in place. If it fails, the empty name means no TMPDIR for the
    // worker and nothing to remove.
    if (!mkdtemp(tmp_dir.data())) tmp_dir.clear();
    struct RemoveDir {
        std::string dir;
        ~RemoveDir() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    } remove_dir{tmp_dir};
    // Any inherited TMPDIR is dropped, so the worker's own folder is the only one named.
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env_text.emplace_back(*e);
    if (!tmp_dir.empty()) env_text.push_back("TMPDIR=" + tmp_dir);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(res[1], 1);
        if (null_fd >= 0) dup2(null_fd, 2);
        // Also closes descriptors that the server opened without close-on-exec.
        close_range(3, ~0U, 0);
        set_limit(RLIMIT_CPU, cpu);
        if (kLimitsAddressSpace) set_limit(RLIMIT_AS, memory);
        set_limit(RLIMIT_FSIZE, kMaxWrittenBytes);  // its run's recording, in its own folder
        set_limit(RLIMIT_CORE, 0);
        set_limit(RLIMIT_NOFILE, 64);
        // The signal mask survives execve, so signals blocked on the calling thread would stay
        // blocked in the worker.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails; the parent reads 127 as a missing program. _exit skips
        // the exit handlers and stdio buffers copied from the server.
        _exit(127);
    }
    if (null_fd >= 0) close(null_fd);
    // The parent must drop its copy of res[1], or reading the answer would never reach end of
    // file.
    close(in[0]);
    close(res[1]);
    if (pid < 0) {
        close(in[1]);
        close(res[0]);
        out.answer = crashed("no verifier: " + std::string(std::strerror(errno)));
        return out;
    }
    // POLLOUT promises some room, not room for the whole rest; a blocking write could stall past
    // the deadline while the worker waits for its answer to be read.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    // A worker that stops reading must not stop the server: SIGPIPE is held on this thread and
    // the one a broken pipe raises is taken back before it is let through again.
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    // Feed the recording and read the answer together (a recording is larger than a pipe holds).
    size_t sent = 0;
    std::string answer;
    bool timed_out = false, too_long = false;
    int to = in[1], from = res[0];
    if (input.empty()) {
        close(to);
        to = -1;
    }
    // Counted from the start of run(), so time spent waiting for a slot in verify() does not
    // count.
    const auto deadline =
        started + duration_cast<steady_clock::duration>(duration<double>(limits_.wall_sec));
    // The loop ends when the answer does, even if input is still unsent.
    while (from >= 0) {
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd fds[2];
        int n = 0;
        fds[n++] = {from, POLLIN, 0};
        if (to >= 0) fds[n++] = {to, POLLOUT, 0};
        int r = poll(fds, nfds_t(n), int(std::min<long long>(left, 1000)));
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        if (fds[0].revents) {
            char buf[4096];
            ssize_t got = read(from, buf, sizeof buf);
            if (got > 0) {
                answer.append(buf, size_t(got));
                // Checked after appending, so `answer` can pass the limit by up to one buffer:
                // with 65536 allowed, exactly 65536 bytes pass and the next read ends the loop.
                if (answer.size() > limits_.max_answer) {
                    too_long = true;
                    break;
                }
            } else if (got == 0 || errno != EINTR) {
                close(from);
                from = -1;
            }
        }
        if (to >= 0 && n == 2 && fds[1].revents) {
            ssize_t put = write(to, input.data() + sent, input.size() - sent);
            if (put > 0) sent += size_t(put);
            // A broken pipe ends only the sending, since the worker may still answer. Closing
            // after the last byte gives the worker its end of file.
            if ((put < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
                close(to);
                to = -1;
            }
        }
    }
    if (to >= 0) close(to);
    if (from >= 0) close(from);
    timespec no_wait{0, 0};
    // Must come before the old mask is restored, or a pending SIGPIPE would be delivered then.
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The worker is not reaped yet, so its pid cannot have passed to another process.
    if (timed_out || too_long) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    out.wall_sec = duration<double>(steady_clock::now() - started).count();
    out.max_rss_kb = usage.ru_maxrss;
    out.cpu_sec = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Tested before the signal case, because run()'s own SIGKILL would otherwise be reported as
    // signal 9.
    if (timed_out) {
        out.answer = crashed("the verifier ran out of time");
    } else if (too_long) {
        out.answer = crashed("the verifier's answer was too long");
    } else if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        out.answer =
            crashed(sig == SIGXCPU ? std::string("the verifier ran out of time")
                                   : "the verifier stopped on signal " + std::to_string(sig));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        out.answer = crashed("no verifier at " + program_.string());
    } else {
        // Only the first line counts, and exit codes other than 127 are ignored. Parsing without
        // exceptions makes empty or broken text a discarded value.
        auto line = answer.substr(0, answer.find('\n'));
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object())
            out.answer = crashed("the verifier gave no answer (it may have run out of memory)");
        else
            out.answer = std::move(j);
    }
    return out;
}

VerifyOutcome Verifier::verify(const std::string& level, const std::string& recording) {
    {
        std::unique_lock lock(mutex_);
        free_.wait(lock, [&] { return busy_ < limits_.workers; });
        ++busy_;
    }
    VerifyOutcome out;
    // Nothing may escape here: an exception would skip the --busy_ below and lose the slot for
    // good.
    try {
        out = run({"--level", level}, recording);
        if (!out.answer.contains("ok") || !out.answer["ok"].is_boolean())
            out.answer = crashed("the verifier gave no verdict");
    } catch (...) {
        out.answer = crashed("the verifier could not be started");
    }
    {
        std::lock_guard lock(mutex_);
        --busy_;
    }
    free_.notify_one();
    return out;
}

// A digest answer must therefore have no key named "ok", or it would be dropped as a failure.
json Verifier::level_digests() {
    VerifyOutcome out = run({"--digests"}, {});
    if (!out.answer.is_object() || out.answer.contains("ok")) return json::object();
    return out.answer;
}

}  // namespace zs
