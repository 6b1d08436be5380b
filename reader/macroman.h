#pragma once
// Mac OS Roman to UTF-8. Every byte decodes to exactly one character, so no
// input is invalid.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quillory::reader {

// Drops every 0x00 byte (names and values).
std::string decode_macroman(std::span<const std::uint8_t> bytes);
// Keeps 0x00 as U+0000 (the creator text, which is then checked).
std::string decode_macroman_raw(std::span<const std::uint8_t> bytes);

// Bytes that decode_macroman would produce for `bytes`.
std::size_t macroman_decoded_size(const std::uint8_t* bytes, std::size_t size);
// Writes decode_macroman of `bytes` to `out`, which must have room for
// macroman_decoded_size(bytes, size) bytes; returns the number written.
std::size_t decode_macroman_into(const std::uint8_t* bytes, std::size_t size, char* out);
// Appends decode_macroman of `bytes` to `text`. Does not reallocate when the
// spare capacity of `text` holds the decoded bytes.
void append_macroman(std::string& text, const std::uint8_t* bytes, std::size_t size);

}  // namespace quillory::reader
