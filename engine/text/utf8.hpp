#pragma once
// UTF-8 helpers for UI strings. Malformed bytes never throw: each one reads as U+FFFD, so a
// bad string from content still shows (as replacement marks) instead of vanishing.
#include <cstddef>
#include <string>
#include <string_view>

namespace zl::text {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Reads one code point at `pos` and advances `pos` past it (by one byte on malformed input,
// which yields kReplacementChar). Overlong forms, surrogates and values past U+10FFFF are
// malformed. `pos` must be < s.size().
char32_t utf8_next(std::string_view s, std::size_t& pos);

std::u32string utf8_decode(std::string_view s, bool* had_errors = nullptr);
void utf8_append(std::string& out, char32_t cp);  // invalid code points append U+FFFD
std::string utf8_encode(std::u32string_view cps);

bool utf8_valid(std::string_view s);

// Number of code points (each malformed byte counts as one).
std::size_t utf8_length(std::string_view s);

// At most `max_chars` code points, never cutting inside one; the result is always valid
// UTF-8. When the text is cut and `ellipsis` is given, it is appended and counts towards
// `max_chars` (an ellipsis longer than the limit is itself cut).
std::string utf8_truncate(std::string_view s, std::size_t max_chars,
                          std::string_view ellipsis = {});

}  // namespace zl::text
