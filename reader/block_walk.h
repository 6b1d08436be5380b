#pragma once
// Which 1 KiB blocks carry payloads, and in which order they are read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillory::reader {

inline constexpr std::size_t kBlockSize = 1024;
inline constexpr std::size_t kPayloadOffset = 14;
inline constexpr std::size_t kPayloadRoom = kBlockSize - kPayloadOffset;  // 1010
inline constexpr std::size_t kChainStart = 3;
inline constexpr std::size_t kChainStepLimit = 1'000'000;

// Indexes of the blocks whose payloads are read, in reading order: the
// chain from block 3 first, then every other qualifying block in ascending
// order. No block appears twice.
std::vector<std::size_t> walk_blocks(std::span<const std::uint8_t> bytes);

// The payload of a whole block: min(L, 1010) bytes from block offset 14.
std::span<const std::uint8_t> block_payload(std::span<const std::uint8_t> bytes,
                                            std::size_t block);

}  // namespace quillory::reader
