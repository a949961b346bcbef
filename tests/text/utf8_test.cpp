#include "engine/text/utf8.hpp"

#include <gtest/gtest.h>

using namespace zl::text;

namespace {

// 1-, 2-, 3- and 4-byte code points side by side.
const std::string kMixed = "a\u0633\u20AC\U0001F3CDb\u06F1";

}  // namespace

TEST(TextUtf8, LengthCountsCodePointsNotBytes) {
    struct Case {
        std::string text;
        std::size_t chars;
    };
    const Case cases[] = {
        {"", 0},
        {"coin", 4},
        {"سکه", 3},            // 6 bytes
        {"می‌روم", 6},  // ZWNJ is a character of its own
        {kMixed, 6},           // 13 bytes
        {"\xD8", 1},           // cut-off sequence: one replacement
        {"a\x80\x80z", 4},     // stray continuation bytes count one each
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_length(c.text), c.chars) << c.text;
}

TEST(TextUtf8, TruncatePersianAtTenCharacters) {
    const std::string title = "سوارکاری در کوهستان";  // 19 characters, 36 bytes
    const std::string cut = utf8_truncate(title, 10);
    EXPECT_EQ(utf8_length(cut), 10u);
    EXPECT_EQ(cut, "سوارکاری د");
    EXPECT_TRUE(utf8_valid(cut));
    EXPECT_EQ(title.rfind(cut, 0), 0u);  // a prefix of the original

    EXPECT_EQ(utf8_truncate("سکه", 10), "سکه");  // short enough: unchanged
    const std::string with_dots = utf8_truncate(title, 10, "…");
    EXPECT_EQ(utf8_length(with_dots), 10u);
    EXPECT_EQ(with_dots, "سوارکاری …");
}

TEST(TextUtf8, TruncateNeverSplitsACodePoint) {
    const std::size_t n = utf8_length(kMixed);
    for (std::size_t limit = 0; limit <= n + 1; ++limit) {
        const std::string cut = utf8_truncate(kMixed, limit);
        EXPECT_TRUE(utf8_valid(cut)) << limit;
        EXPECT_EQ(utf8_length(cut), std::min(limit, n)) << limit;
        EXPECT_EQ(kMixed.rfind(cut, 0), 0u) << limit;
    }
    EXPECT_EQ(utf8_truncate(kMixed, 2, "..."), "..");  // ellipsis longer than the room
    // Malformed input comes out valid, each bad byte as one replacement character.
    EXPECT_EQ(utf8_truncate("ab\xFF"
                            "cd",
                            4),
              "ab\uFFFDc");
}

TEST(TextUtf8, DecodeEncodeRoundTrip) {
    bool errors = true;
    const std::u32string cps = utf8_decode(kMixed, &errors);
    EXPECT_FALSE(errors);
    EXPECT_EQ(cps, (std::u32string{U'a', 0x0633, 0x20AC, 0x1F3CD, U'b', 0x06F1}));
    EXPECT_EQ(utf8_encode(cps), kMixed);
    // A literal U+FFFD is text, not an error.
    utf8_decode("\uFFFD", &errors);
    EXPECT_FALSE(errors);
}

TEST(TextUtf8, MalformedSequencesBecomeReplacementCharacters) {
    const char* bad[] = {
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // UTF-16 surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xE2\x82",          // cut off at the end
        "\xD8\x41",          // lead byte followed by ASCII
        "\xFF",
    };
    for (const char* s : bad) {
        bool errors = false;
        const std::u32string cps = utf8_decode(s, &errors);
        EXPECT_TRUE(errors) << testing::PrintToString(s);
        EXPECT_FALSE(utf8_valid(s));
        ASSERT_FALSE(cps.empty());
        EXPECT_EQ(cps.front(), kReplacementChar);
        EXPECT_TRUE(utf8_valid(utf8_encode(cps)));
    }
    // The byte after a broken lead is read again on its own, so ASCII is not swallowed.
    EXPECT_EQ(utf8_decode("\xD8\x41"), (std::u32string{kReplacementChar, U'A'}));
    // Unencodable values are written as U+FFFD.
    EXPECT_EQ(utf8_encode(std::u32string{char32_t{0xD800}, char32_t{0x110000}}), "\uFFFD\uFFFD");
}
