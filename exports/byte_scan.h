#pragma once
// Eight bytes at a time: finding the first byte that an escaping has to look
// at, so that the runs between such bytes are copied whole.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quillory::byte_scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Byte k of the word is data[k], whatever the machine's byte order.
inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

// The masks below set the high bit of exactly the bytes they match: no carry
// crosses from one byte into the next.

inline std::uint64_t equal_to(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return ~(((x & kLows) + kLows) | x) & kHighs;
}

// Bytes below `limit`, for a limit of at most 128.
inline std::uint64_t less_than(std::uint64_t word, unsigned char limit) {
  return ~(((word & kLows) + kOnes * (0x80 - limit)) | word) & kHighs;
}

// Index of the first byte of data[from, size) that Mask(word) flags, or
// `size`. `Mask` maps eight bytes to their flag bits.
template <class Mask>
std::size_t find_first(const char* data, std::size_t from, std::size_t size, Mask mask) {
  std::size_t i = from;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t flags = mask(load8(data + i));
    if (flags != 0) return i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
  }
  if (i >= size) return size;
  // The last few bytes: one word that ends at the end of the text (or holds
  // all of a short text), with the bytes outside [i, size) masked off.
  std::size_t base = 0;
  std::uint64_t word = 0;
  std::uint64_t keep = ~0ull;
  if (size >= 8) {
    base = size - 8;
    word = load8(data + base);
  } else {
    for (std::size_t k = 0; k < size; ++k) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[k])) << (8 * k);
    }
    keep = ~0ull >> (8 * (8 - size));
  }
  keep &= ~0ull << (8 * (i - base));
  const std::uint64_t flags = mask(word) & keep;
  return flags != 0 ? base + static_cast<std::size_t>(std::countr_zero(flags)) / 8 : size;
}

}  // namespace quillory::byte_scan
