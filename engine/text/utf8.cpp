/*
 * Decodes, encodes, checks, counts and shortens UTF-8. Everything that reads bytes steps through
 * utf8_next, so decoding, validity and length agree on what one character is. A malformed byte is
 * told from a real U+FFFD by how far the position moved: one byte against three. The functions
 * keep no state between calls.
 */
#include "engine/text/utf8.hpp"

namespace zl::text {

namespace {

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

// The lead byte gives the number of continuation bytes and the first payload bits; each
// continuation adds six more. E2 82 AC goes 0x2, 0x82, 0x20AC. Any failure skips just the lead
// byte, so reading resumes at the next one: E2 82 41 yields two replacement marks and then "A".
char32_t utf8_next(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    // Smallest value that needs this length; anything below it is an overlong form, such as C0 80
    // for 0.
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        // A stray continuation byte, or F8 to FF, cannot start a sequence.
        ++pos;
        return kReplacementChar;
    }
    // Must come before the loop, which reads up to s[pos + extra].
    if (pos + extra >= s.size()) {  // sequence runs past the end
        ++pos;
        return kReplacementChar;
    }
    for (std::size_t i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if (!is_continuation(c)) {
            ++pos;
            return kReplacementChar;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementChar;
    }
    pos += extra + 1;
    return cp;
}

std::u32string utf8_decode(std::string_view s, bool* had_errors) {
    std::u32string out;
    // Each code point uses at least one byte, so the byte count is an upper bound and the string
    // does not grow again.
    out.reserve(s.size());
    bool errors = false;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t before = pos;
        const char32_t cp = utf8_next(s, pos);
        // A literal U+FFFD in the input takes three bytes; a malformed byte takes one.
        if (cp == kReplacementChar && pos - before == 1) errors = true;
        out.push_back(cp);
    }
    if (had_errors) *had_errors = errors;
    return out;
}

void utf8_append(std::string& out, char32_t cp) {
    // Replaced before the length is chosen, so an invalid value is written as the three bytes of
    // U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string utf8_encode(std::u32string_view cps) {
    std::string out;
    // Two bytes per code point is only a first guess; longer output makes the string grow.
    out.reserve(cps.size() * 2);
    for (char32_t cp : cps) utf8_append(out, cp);
    return out;
}

// Applies the same one-byte test as utf8_decode without building the text. An empty string is
// valid.
bool utf8_valid(std::string_view s) {
    bool errors = false;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t before = pos;
        if (utf8_next(s, pos) == kReplacementChar && pos - before == 1) errors = true;
    }
    return !errors;
}

std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        utf8_next(s, pos);
        ++n;
    }
    return n;
}

std::string utf8_truncate(std::string_view s, std::size_t max_chars, std::string_view ellipsis) {
    // Copies whole code points only; malformed bytes become U+FFFD so the result is valid.
    auto copy_prefix = [](std::string_view src, std::size_t count, std::string& out) {
        std::size_t pos = 0;
        for (std::size_t n = 0; n < count && pos < src.size(); ++n) {
            const std::size_t before = pos;
            const char32_t cp = utf8_next(src, pos);
            if (cp == kReplacementChar && pos - before == 1) {
                utf8_append(out, kReplacementChar);
            } else {
                out.append(src.substr(before, pos - before));
            }
        }
    };
    std::string out;
    // Text that fits is still copied piece by piece, because malformed bytes have to be replaced;
    // each becomes three bytes, so the result can be longer in bytes than the input.
    if (utf8_length(s) <= max_chars) {
        copy_prefix(s, max_chars, out);
        return out;
    }
    const std::size_t ell = utf8_length(ellipsis);
    // No room for any text: the result is the ellipsis alone, cut to the limit, and empty for a
    // limit of 0. This also keeps the unsigned subtraction below from wrapping.
    if (ell >= max_chars) {
        copy_prefix(ellipsis, max_chars, out);
        return out;
    }
    // "Hello" cut to 4 with "…" keeps 4 - 1 = 3 characters and gives "Hel…".
    copy_prefix(s, max_chars - ell, out);
    copy_prefix(ellipsis, ell, out);
    return out;
}

}  // namespace zl::text
