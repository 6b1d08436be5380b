/*
 * Collects the reading order of for_each_payload_block into a list of block indices, and slices
 * one block's payload out of the file bytes using its header length.
 */
#include "reader/block_walk.h"

namespace quillory::reader {

std::span<const std::uint8_t> block_payload(std::span<const std::uint8_t> bytes,
                                            std::size_t block) {
  return bytes.subspan(block * kBlockSize + kPayloadOffset, read_block_header(bytes, block).length);
}

std::vector<std::size_t> walk_blocks(std::span<const std::uint8_t> bytes, std::size_t step_limit) {
  std::vector<std::size_t> order;
  for_each_payload_block(
      bytes, [&](std::size_t block, std::size_t) { order.push_back(block); }, step_limit);
  return order;
}

}  // namespace quillory::reader
