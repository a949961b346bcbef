/*
 * Swaps digits byte by byte, which suits UTF-8 because every byte of a multi-byte character is
 * above 0x7F and cannot pass for an ASCII digit.
 */
#include "engine/text/digits.hpp"

namespace zl {

std::string persian_digits(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    for (char c : utf8) {
        if (c >= '0' && c <= '9') {
            // U+06F0 + d in UTF-8: 0xDB 0xB0+d
            out += static_cast<char>(0xDB);
            out += static_cast<char>(0xB0 + (c - '0'));
        } else {
            out += c;
        }
    }
    return out;
}

std::string fa_number(int64_t n) {
    return persian_digits(std::to_string(n));
}

}  // namespace zl
