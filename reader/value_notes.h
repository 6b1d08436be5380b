#pragma once
// Filing the tokens of every payload, keeping only what the table is built
// from.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "reader/token_stream.h"

namespace quillory::reader {

// Pushed ids take 0 to 0x40BFFF or 0xFFFFFFFF; dense ids map the last one to
// 0x40C000 so that every pushed id fits in 23 bits and keeps its order.
inline constexpr std::uint32_t kDenseWideId = 0x40C000;
inline constexpr unsigned kDenseIdBits = 23;
inline std::uint32_t dense_id(std::uint32_t pushed) {
  return pushed == kWidePushId ? kDenseWideId : pushed;
}
inline std::uint32_t pushed_id(std::uint32_t dense) {
  return dense == kDenseWideId ? kWidePushId : dense;
}

// Where a stretch of values starts: the payload's ordinal in reading order
// (31 bits) and the offset of its first kept value token (10 bits). Ordered
// by this number, stretches come in filing order.
inline constexpr unsigned kPlaceBits = 41;
inline constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;
inline constexpr std::size_t kMaxPayloads = std::size_t{1} << 31;
inline std::uint64_t place_of(std::size_t ordinal, std::uint32_t start) {
  return std::uint64_t{ordinal} << 10 | start;
}
inline std::size_t ordinal_of(std::uint64_t place) {
  return static_cast<std::size_t>((place & kPlaceMask) >> 10);
}
inline std::uint32_t start_of(std::uint64_t place) {
  return static_cast<std::uint32_t>(place & 0x3FF);
}

// A stretch under a path with one id of interest: dense id above the place.
inline std::uint64_t id_note(std::uint32_t dense, std::uint64_t place) {
  return std::uint64_t{dense} << kPlaceBits | place;
}
inline std::uint32_t note_id(std::uint64_t note) {
  return static_cast<std::uint32_t>(note >> kPlaceBits);
}

// A stretch of pieces under [5, r, f]: 12 bytes, ordered by (r, f, place).
struct PieceNote {
  std::uint32_t record;  // dense r
  std::uint32_t high;    // upper half of (dense f << 41 | place)
  std::uint32_t low;

  static PieceNote make(std::uint32_t dense_record, std::uint32_t dense_field,
                        std::uint64_t place) {
    const std::uint64_t rest = std::uint64_t{dense_field} << kPlaceBits | place;
    return {dense_record, static_cast<std::uint32_t>(rest >> 32), static_cast<std::uint32_t>(rest)};
  }
  std::uint64_t rest() const { return std::uint64_t{high} << 32 | low; }
  std::uint32_t field() const { return static_cast<std::uint32_t>(rest() >> kPlaceBits); }
  std::uint64_t place() const { return rest() & kPlaceMask; }
  friend bool operator<(const PieceNote& a, const PieceNote& b) {
    return a.record != b.record ? a.record < b.record : a.rest() < b.rest();
  }
  friend bool operator==(const PieceNote&, const PieceNote&) = default;
};

// Everything the table is built from. A stretch is the run of value tokens
// of one payload between two pushes or pops, so all its values share one
// path; a note names the stretch, not each value, and the values are read
// again from the payload when the table is built.
struct FiledNotes {
  // Where each payload lies, by ordinal: block index << 16 | payload length.
  std::vector<std::uint64_t> payloads;
  std::vector<std::uint64_t> definitions;   // [3, 5, f]: id_note(dense f, place)
  std::vector<std::uint64_t> short_values;  // [5, r]: id_note(dense r, place)
  std::vector<PieceNote> pieces;            // [5, r, f], f not 0
  // Upper bounds for the records built from the notes, so that their storage
  // is taken once: the values in noted record stretches, and the bytes their
  // texts can decode to.
  std::size_t value_bound = 0;
  std::size_t text_bound = 0;
};

inline std::uint64_t payload_entry(std::size_t block, std::size_t length) {
  return std::uint64_t{block} << 16 | length;
}

// Sort notes into filing order per path: by id, then place; pieces by
// record, field, then place.
void sort_notes(std::span<std::uint64_t> notes);
void sort_notes(std::span<PieceNote> notes);

// Walks the blocks and files every payload's tokens. Notes are appended in
// filing order.
FiledNotes file_values(std::span<const std::uint8_t> bytes);

}  // namespace quillory::reader
