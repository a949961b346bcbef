/*
 * Checks the change from ASCII to Persian digits, both inside text and for whole integers.
 */
#include "engine/text/digits.hpp"

#include <gtest/gtest.h>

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

}  // namespace
