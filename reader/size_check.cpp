/*
 * Reads the big-endian block count at offset 2054 and compares the input length with that many
 * 1024-byte blocks after 2048 header bytes; a count of 0 means nothing is declared.
 */
#include "reader/size_check.h"

#include "reader/big_endian.h"

namespace quillory::reader {
namespace {
constexpr std::size_t kDeclaredCountOffset = 2054;
}

std::uint32_t declared_block_count(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kDeclaredCountOffset + 4) return 0;
  return read_be32(bytes.data() + kDeclaredCountOffset);
}

bool has_size_mismatch(std::span<const std::uint8_t> bytes) {
  const std::uint64_t declared = declared_block_count(bytes);
  if (declared == 0) return false;
  // At most 0xFFFFFFFF * 1024 + 2048: fits in 64 bits.
  return bytes.size() != declared * 1024 + 2048;
}

}  // namespace quillory::reader
