#pragma once
// The creator text in the file header (e.g. "Pro 5.0").

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillory::reader {

// The printable-ASCII text of up to 63 bytes at offset 542, its length at
// offset 541; none when the area is missing, empty, too long or not printable.
std::optional<std::string> read_creator(std::span<const std::uint8_t> bytes);

}  // namespace quillory::reader
