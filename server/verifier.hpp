#pragma once
// Runs build/zulan-verify (app/verify_main.cpp: the game's own engine and game code playing a
// recording again) as a worker process per recording, with limits: wall time, CPU time, address
// space, no files written, a bounded answer. A worker that breaks a limit is killed and its
// recording reported as not verified; the server itself never plays a recording.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace zs {

// Sanitizer builds reserve terabytes of address space for their shadow memory: there the worker's
// address space is not limited (its time still is).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitsAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kLimitsAddressSpace = false;
#else
constexpr bool kLimitsAddressSpace = true;
#endif
#else
constexpr bool kLimitsAddressSpace = true;
#endif

struct VerifyLimits {
    double wall_sec = 20;                  // killed after this long, whatever it is doing
    int cpu_sec = 20;                      // RLIMIT_CPU
    uint64_t memory_bytes = 512ull << 20;  // RLIMIT_AS
    size_t max_answer = 64 * 1024;         // bytes read from the worker's output
    int workers = 0;                       // at most this many at once (0: one per core)
};

struct VerifyOutcome {
    // The worker's answer line (app/verify_main.cpp): {"ok": true, ...} or {"ok": false,
    // "why"}; when the worker broke a limit or died, {"ok": false, "why", "crashed": true}.
    nlohmann::json answer;
    double wall_sec = 0;
    double cpu_sec = 0;   // the worker's user and system time
    long max_rss_kb = 0;  // the worker's peak resident memory
};

class Verifier {
  public:
    Verifier(std::filesystem::path program, std::filesystem::path content,
             VerifyLimits limits = {});

    // Plays `recording` as a run of `level`; blocks until a worker is free and has answered.
    VerifyOutcome verify(const std::string& level, const std::string& recording);
    // {"score_1": "<level digest>", ...} of the verifier's content ({} when it cannot tell).
    nlohmann::json level_digests();

    const VerifyLimits& limits() const { return limits_; }
    const std::filesystem::path& program() const { return program_; }

  private:
    VerifyOutcome run(const std::vector<std::string>& args, const std::string& input);

    std::filesystem::path program_, content_;
    VerifyLimits limits_;
    std::mutex mutex_;
    std::condition_variable free_;
    int busy_ = 0;
};

}  // namespace zs
