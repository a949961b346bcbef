/*
 * Sends messages to stderr and to a log file if one is open, and keeps a count and the last text
 * for each level so that callers can ask later what was logged. The functions share one State
 * object, whose four-slot arrays are indexed by level, so a new level needs a larger array and a
 * label.
 */
#include "engine/core/log.hpp"

#include <array>
#include <cstdio>
#include <set>

namespace zl::log {
namespace {

struct State {
    std::FILE* file = nullptr;
    bool quiet = false;
    std::array<int, 4> counts{};
    std::array<std::string, 4> last;
    std::set<std::string> warned;
};

State& state() {
    // Built on first use, so logging works even from static initialisers in other files.
    static State s;
    return s;
}

const char* label(Level level) {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warn:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "?";
}

}  // namespace

void open_file(const std::filesystem::path& path) {
    close_file();
    // The error code keeps a failed directory creation from throwing. If fopen then fails, file is
    // null and write skips it.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    state().file = std::fopen(path.c_str(), "a");
}

void close_file() {
    if (state().file) std::fclose(state().file);
    state().file = nullptr;
}

void write(Level level, std::string_view message) {
    State& s = state();
    s.counts[static_cast<int>(level)]++;
    // Count and text are kept even when quiet, which mutes only stderr.
    s.last[static_cast<int>(level)] = std::string(message);
    // Fixed log lines of the game (Info) are printed as they stand, without a prefix.
    if (!s.quiet) {
        if (level == Level::Info)
            std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
        else
            std::fprintf(stderr, "%s: %.*s\n", label(level), int(message.size()), message.data());
    }
    if (s.file) {
        std::fprintf(s.file, "%s: %.*s\n", label(level), int(message.size()), message.data());
        // Flushing each line keeps the latest messages in the file if the program crashes.
        std::fflush(s.file);
    }
}

int count(Level level) {
    return state().counts[static_cast<int>(level)];
}

void reset_counts() {
    state().counts = {};
    state().last = {};
    state().warned.clear();
}

std::string last(Level level) {
    return state().last[static_cast<int>(level)];
}

void set_quiet(bool quiet) {
    state().quiet = quiet;
}

void content_warning(std::string_view what, std::string_view name) {
#ifdef ZULAN_CONTENT_WARNINGS
    // The separator keeps pairs apart: without it "ab" with "c" and "a" with "bc" would share a
    // key. Each pair warns once until reset_counts.
    std::string key = std::string(what) + "\x1f" + std::string(name);
    if (!state().warned.insert(key).second) return;
    write(Level::Warn, std::string(what) + " not found: \"" + std::string(name) + "\"");
#else
    (void)what;
    (void)name;
#endif
}

}  // namespace zl::log
