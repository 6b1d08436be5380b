#pragma once
// Recognising the file family from the first bytes of a file.

#include <cstdint>
#include <span>

namespace quillory::reader {

inline constexpr std::size_t kSignatureSize = 15;

// Bytes 0 to 14 are the signature shared by every FileMaker file.
bool has_filemaker_signature(std::span<const std::uint8_t> bytes);
// Bytes 15 to 19 mark the FileMaker 7 and later family.
bool has_newer_family_marker(std::span<const std::uint8_t> bytes);

}  // namespace quillory::reader
