#pragma once
// Numbers as the player reads them: Persian digits (U+06F0..U+06F9) in every text on screen,
// whether a counter, a price or a number inside a sentence.
#include <cstdint>
#include <string>
#include <string_view>

namespace zl {

// Replaces every ASCII digit of a UTF-8 string by its Persian digit; everything else stays.
std::string persian_digits(std::string_view utf8);
// An integer in Persian digits, with a leading minus sign when negative.
std::string fa_number(int64_t n);
// A fixed-point number in Persian digits with the Persian decimal separator (U+066B): `units`
// counted in 10^-decimals, so fa_decimal(4215, 2) is "۴۲٫۱۵" and fa_decimal(-5, 1) "-۰٫۵".
// decimals 0 is fa_number; more than 9 are taken as 9.
std::string fa_decimal(int64_t units, int decimals);

}  // namespace zl
