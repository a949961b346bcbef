#pragma once
// The common CRC-32 (as in zip and PNG), guarding saved files against torn or flipped bytes.
#include <cstdint>
#include <string_view>

namespace zl {

uint32_t crc32(std::string_view data);

}  // namespace zl
