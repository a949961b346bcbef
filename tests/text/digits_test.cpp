#include "engine/text/digits.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(DigitsTest, AsciiDigitsBecomePersianAndTheRestStays) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"0123456789", "۰۱۲۳۴۵۶۷۸۹"},
        {"سکه: 200", "سکه: ۲۰۰"},
        {"x-5.25", "x-۵.۲۵"},
        {"۷ already", "۷ already"},
    };
    for (const auto& c : cases) EXPECT_EQ(zl::persian_digits(c.in), c.out) << c.in;
}

TEST(DigitsTest, IntegersKeepTheirSign) {
    EXPECT_EQ(zl::fa_number(0), "۰");
    EXPECT_EQ(zl::fa_number(-42), "-۴۲");
    // The largest signed 64-bit value must keep all its digits, without grouping marks.
    EXPECT_EQ(zl::fa_number(9223372036854775807LL), "۹۲۲۳۳۷۲۰۳۶۸۵۴۷۷۵۸۰۷");
}

// Fixed-point numbers: the fraction keeps its leading zeros, a value under one its zero, and the
// sign stands before the whole number (times on the boards, seconds on the level buttons).
TEST(DigitsTest, DecimalsKeepTheirZerosAndSign) {
    struct Case {
        int64_t units;
        int decimals;
        const char* out;
    } cases[] = {
        {4215, 2, "۴۲٫۱۵"},      {4205, 2, "۴۲٫۰۵"},
        {7, 2, "۰٫۰۷"},          {0, 1, "۰٫۰"},
        {-5, 1, "-۰٫۵"},         {421, 0, "۴۲۱"},
        {12, 12, "۰٫۰۰۰۰۰۰۰۱۲"}, {INT64_MIN, 1, "-۹۲۲۳۳۷۲۰۳۶۸۵۴۷۷۵۸۰٫۸"},
    };
    for (const auto& c : cases) EXPECT_EQ(zl::fa_decimal(c.units, c.decimals), c.out) << c.units;
}

}  // namespace
