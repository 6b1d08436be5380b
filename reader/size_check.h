#pragma once
// Whether a file's length matches the block count its header declares.

#include <cstdint>
#include <span>

namespace quillory::reader {

// The block count after the first two blocks, stored at offset 2054; 0 when
// the input is too short to hold it.
std::uint32_t declared_block_count(std::span<const std::uint8_t> bytes);
// False when nothing is declared (0); otherwise whether the input length
// differs from the declared blocks plus the two header blocks.
bool has_size_mismatch(std::span<const std::uint8_t> bytes);

}  // namespace quillory::reader
