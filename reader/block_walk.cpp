#include "reader/block_walk.h"

#include <algorithm>

#include "reader/big_endian.h"

namespace quillory::reader {
namespace {

struct BlockHeader {
  std::uint8_t skip_payload;  // 1: not collected, still linked
  std::uint8_t unusable;      // anything but 0 rules the block out
  std::uint32_t link;         // 0 ends the chain, v names block v + 1
  std::uint16_t length;
};

BlockHeader header_of(std::span<const std::uint8_t> bytes, std::size_t block) {
  const std::uint8_t* p = bytes.data() + block * kBlockSize;
  return {p[0], p[1], read_be32(p + 6), read_be16(p + 12)};
}

}  // namespace

std::span<const std::uint8_t> block_payload(std::span<const std::uint8_t> bytes,
                                            std::size_t block) {
  const std::size_t length = std::min<std::size_t>(header_of(bytes, block).length, kPayloadRoom);
  return bytes.subspan(block * kBlockSize + kPayloadOffset, length);
}

std::vector<std::size_t> walk_blocks(std::span<const std::uint8_t> bytes) {
  const std::size_t block_count = bytes.size() / kBlockSize;
  std::vector<std::size_t> order;
  if (block_count == 0) return order;
  std::vector<bool> visited(block_count, false);

  // The link is 32 bits, so the next index is computed in 64 bits.
  std::uint64_t index = kChainStart;
  for (std::size_t steps = 0; index < block_count && steps < kChainStepLimit && !visited[index];
       ++steps) {
    const std::size_t block = static_cast<std::size_t>(index);
    visited[block] = true;
    const BlockHeader header = header_of(bytes, block);
    if (header.unusable != 0) break;
    if (header.skip_payload != 1) order.push_back(block);
    if (header.link == 0) break;
    const std::uint64_t next = std::uint64_t{header.link} + 1;
    if (next == index) break;
    index = next;
  }

  if (bytes.size() >= 3 * kBlockSize) {
    for (std::size_t block = 2; block < block_count; ++block) {
      if (visited[block]) continue;
      const BlockHeader header = header_of(bytes, block);
      if (header.length == 0 || header.unusable != 0 || header.skip_payload == 1) continue;
      order.push_back(block);
    }
  }
  return order;
}

}  // namespace quillory::reader
