/*
 * Computes the checksum a byte at a time through a 256-entry table, built on the first call.
 */
#include "engine/store/crc32.hpp"

#include <array>

namespace zl {

uint32_t crc32(std::string_view data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    // Empty data leaves c as it began, so it gives 0.
    return c ^ 0xFFFFFFFFu;
}

}  // namespace zl
