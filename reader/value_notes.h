#pragma once
// Filing the tokens of every payload, keeping only what the table is built
// from.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "reader/definition_table.h"
#include "reader/token_stream.h"

namespace quillory::reader {

// Pushed ids take 0 to 0x40BFFF or 0xFFFFFFFF; dense ids map the last one to
// 0x40C000 so that every pushed id fits in 23 bits and keeps its order.
inline constexpr std::uint32_t kDenseWideId = 0x40C000;
inline std::uint32_t dense_id(std::uint32_t pushed) {
  return pushed == kWidePushId ? kDenseWideId : pushed;
}
inline std::uint32_t pushed_id(std::uint32_t dense) {
  return dense == kDenseWideId ? kWidePushId : dense;
}

// A place in the payloads: the payload's ordinal in reading order (31 bits)
// and an offset in it (10 bits). Ordered by this number, places come in
// filing order.
inline constexpr unsigned kPlaceBits = 41;
inline constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;
inline constexpr std::size_t kMaxPayloads = std::size_t{1} << 31;
inline std::uint64_t place_of(std::size_t ordinal, std::uint32_t offset) {
  return std::uint64_t{ordinal} << 10 | offset;
}
inline std::size_t ordinal_of(std::uint64_t place) {
  return static_cast<std::size_t>((place & kPlaceMask) >> 10);
}
inline std::uint32_t offset_of(std::uint64_t place) {
  return static_cast<std::uint32_t>(place & 0x3FF);
}

// A note: a dense id above a place, so that sorting notes orders them by id,
// then in filing order.
inline std::uint64_t note_of(std::uint32_t dense, std::uint64_t place) {
  return std::uint64_t{dense} << kPlaceBits | place;
}
inline std::uint32_t note_id(std::uint64_t note) {
  return static_cast<std::uint32_t>(note >> kPlaceBits);
}
inline std::uint64_t note_place(std::uint64_t note) { return note & kPlaceMask; }

// Everything the table is built from, noted by place; the values are read
// again from the payloads when the table is built.
struct FiledNotes {
  // Where each payload lies, by ordinal: block index << 16 | payload length.
  std::vector<std::uint64_t> payloads;
  // The latest name and type record filed under each [3, 5, f].
  DefinitionTable definitions;
  // Record regions: note_of(dense r, the offset just after the push that
  // made the path [5, r]). A region lasts while the path is [5, r] or deeper
  // and holds both the short values of [5, r] and the pieces of [5, r, f].
  std::vector<std::uint64_t> regions;
  // Upper bounds for the records, so that their storage is taken once: the
  // values that may be stored, and the bytes their texts can decode to.
  std::size_t value_bound = 0;
  std::size_t text_bound = 0;
};

inline std::uint64_t payload_entry(std::size_t block, std::size_t length) {
  return std::uint64_t{block} << 16 | length;
}

// Sorts notes by id, then in filing order.
void sort_notes(std::span<std::uint64_t> notes);

// Walks the blocks and files every payload's tokens. Notes are appended in
// filing order.
FiledNotes file_values(std::span<const std::uint8_t> bytes);

}  // namespace quillory::reader
