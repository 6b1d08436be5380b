#pragma once
// CRC-32 as ZIP uses it (ISO-HDLC: reflected 0xEDB88320, complemented).

#include <cstdint>
#include <string_view>

namespace quillory {

std::uint32_t crc32(std::string_view bytes);

// Continues a CRC over more bytes: crc32_update(crc32(a), b) == crc32(a + b).
std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes);

}  // namespace quillory
