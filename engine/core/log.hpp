#pragma once
// One line per message, to standard error and to the log file in the data folder.
#include <fmt/format.h>
#include <filesystem>
#include <string>
#include <string_view>

namespace zl::log {

enum class Level { Debug, Info, Warn, Error };

// Opens (appends to) the log file; until called, messages go to standard error only.
void open_file(const std::filesystem::path& path);
void close_file();

void write(Level level, std::string_view message);

// Counts of messages written since start (or since reset_counts), for tests.
int count(Level level);
void reset_counts();
// The last message written at the given level, for tests.
std::string last(Level level);

// Silences standard error (the log file and counters still work): tests that provoke errors.
void set_quiet(bool quiet);

template <class... A>
void info(fmt::format_string<A...> f, A&&... a) {
    write(Level::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(fmt::format_string<A...> f, A&&... a) {
    write(Level::Warn, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(fmt::format_string<A...> f, A&&... a) {
    write(Level::Error, fmt::format(f, std::forward<A>(a)...));
}

// Whether this build logs content warnings (below); tests that count them ask this.
#ifdef ZULAN_CONTENT_WARNINGS
inline constexpr bool kContentWarnings = true;
#else
inline constexpr bool kContentWarnings = false;
#endif

// A content lookup that found nothing: logged once per distinct key, and only in builds with
// content warnings (every build but Release), so content mistakes show during development.
void content_warning(std::string_view what, std::string_view name);

}  // namespace zl::log
