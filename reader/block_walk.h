#pragma once
// Which 1 KiB blocks carry payloads, and in which order they are read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "reader/big_endian.h"
#include "reader/prefetch.h"

namespace quillory::reader {

inline constexpr std::size_t kBlockSize = 1024;
inline constexpr std::size_t kPayloadOffset = 14;
inline constexpr std::size_t kPayloadRoom = kBlockSize - kPayloadOffset;  // 1010
inline constexpr std::size_t kChainStart = 3;
inline constexpr std::size_t kChainStepLimit = 1'000'000;

struct BlockHeader {
  std::uint8_t skip_payload;  // 1: not collected, still linked
  std::uint8_t unusable;      // anything but 0 rules the block out
  std::uint32_t link;         // 0 ends the chain, v names block v + 1
  std::uint16_t length;       // payload length, cut to the room of the block
};

inline BlockHeader read_block_header(std::span<const std::uint8_t> bytes, std::size_t block) {
  const std::uint8_t* p = bytes.data() + block * kBlockSize;
  const std::uint16_t length = read_be16(p + 12);
  return {p[0], p[1], read_be32(p + 6),
          static_cast<std::uint16_t>(length < kPayloadRoom ? length : kPayloadRoom)};
}

// Starts loading a whole block while the one before it is read.
inline void prefetch_block(const std::uint8_t* block) {
  for (std::size_t line = 0; line < kBlockSize; line += 64) prefetch(block + line);
}

// Calls on_payload(block, payload length) for each block whose payload is
// read, in reading order: the chain from block 3 first (at most `step_limit`
// blocks, ending at the first block seen twice), then every other qualifying
// block in ascending order. No block comes twice.
template <class OnPayload>
void for_each_payload_block(std::span<const std::uint8_t> bytes, OnPayload&& on_payload,
                            std::size_t step_limit = kChainStepLimit) {
  const std::size_t block_count = bytes.size() / kBlockSize;
  if (block_count == 0) return;
  std::vector<bool> visited(block_count, false);

  // The link is 32 bits, so the next index is computed in 64 bits.
  std::uint64_t index = kChainStart;
  for (std::size_t steps = 0; index < block_count && steps < step_limit && !visited[index];
       ++steps) {
    const auto block = static_cast<std::size_t>(index);
    visited[block] = true;
    const BlockHeader header = read_block_header(bytes, block);
    if (header.unusable != 0) break;
    const std::uint64_t next = std::uint64_t{header.link} + 1;
    if (header.link != 0 && next < block_count) {
      prefetch_block(bytes.data() + static_cast<std::size_t>(next) * kBlockSize);
    }
    if (header.skip_payload != 1) on_payload(block, header.length);
    if (header.link == 0 || next == index) break;
    index = next;
  }

  if (bytes.size() >= 3 * kBlockSize) {
    constexpr std::size_t kAhead = 8;
    for (std::size_t block = 2; block < block_count; ++block) {
      if (block + kAhead < block_count) prefetch(bytes.data() + (block + kAhead) * kBlockSize);
      if (visited[block]) continue;
      const BlockHeader header = read_block_header(bytes, block);
      if (header.length == 0 || header.unusable != 0 || header.skip_payload == 1) continue;
      on_payload(block, header.length);
    }
  }
}

// The blocks of for_each_payload_block, as a list.
std::vector<std::size_t> walk_blocks(std::span<const std::uint8_t> bytes,
                                     std::size_t step_limit = kChainStepLimit);

// The payload of a whole block: min(L, 1010) bytes from block offset 14.
std::span<const std::uint8_t> block_payload(std::span<const std::uint8_t> bytes,
                                            std::size_t block);

}  // namespace quillory::reader
