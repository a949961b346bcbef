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

std::string fa_decimal(int64_t units, int decimals) {
    if (decimals <= 0) return fa_number(units);
    decimals = decimals > 9 ? 9 : decimals;
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // The magnitude as unsigned, so the most negative value has one too.
    const uint64_t mag = units < 0 ? 0 - uint64_t(units) : uint64_t(units);
    std::string frac = std::to_string(mag % scale);
    frac.insert(0, size_t(decimals) - frac.size(), '0');
    return persian_digits((units < 0 ? "-" : "") + std::to_string(mag / scale) + "\u066b" + frac);
}

}  // namespace zl
