#pragma once
// Token headers shared by the payload and table builders.

#include <cstddef>
#include <array>
#include <cstdint>

namespace quillory::fixture::detail {

inline constexpr std::array<std::uint8_t, 15> kSignature = {
    0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x02, 0xC0};

[[noreturn]] void fail(const char* what);

// Writes the shortest push of `id` (2 to 5 bytes) to `out`, returns its size.
std::size_t encode_push(std::uint32_t id, std::uint8_t* out);
// The header of a value with a one-byte length (2 or 3 bytes).
std::size_t encode_short_header(std::uint8_t key, std::size_t length, std::uint8_t* out);
// The header of a value with a two-byte length (4 or 5 bytes).
std::size_t encode_long_header(std::uint8_t key, std::size_t length, std::uint8_t* out);

}  // namespace quillory::fixture::detail
