// Filing, reduced to what can matter.
//
// Read literally, every value is copied under a copy of its whole path. Only
// three paths are ever read back: [3, 5, f] (field definitions), [5, r]
// (short values) and [5, r, f] (values in pieces); everything filed anywhere
// else is dropped unread. So the path is tracked as its depth and first three
// ids, values under any other path cost nothing, and under those three paths
// a value that can never be used is not noted either: key 0 anywhere, key 252
// among short values, keys other than 1 and 2 in definitions, empty pieces and
// pieces of field 0. What remains is noted per stretch (see FiledNotes) with
// the place where it starts; sorting the notes by id and place later gives
// exactly the per-path filing order.
#include "reader/value_notes.h"

#include <cstring>

#include "reader/block_walk.h"
#include "reader/radix_sort.h"

namespace quillory::reader {
namespace {

enum class Stretch : std::uint8_t {
  kUnknown,         // the path changed; decided at the next value
  kIgnored,         // nothing under this path is read
  kNotedDefinition, // a note for this stretch exists
  kNotedRecord,
  kDefinition,      // under [3, 5, f], no kept value yet
  kShort,           // under [5, r]
  kPiece,           // under [5, r, f], f not 0
};

constexpr std::uint8_t kFieldName = 1;
constexpr std::uint8_t kTypeRecord = 2;
constexpr std::uint8_t kUnusedShortKey = 252;

// Bytes from 0x80 decode to two or three bytes, all others to at most one.
std::size_t high_byte_count(std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    // One bit per byte moved to the byte's bottom, then all eight summed.
    high += static_cast<std::size_t>((((word & kHighBits) >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; i < bytes.size(); ++i) high += bytes[i] >> 7;
  return high;
}

Stretch classify(std::size_t depth, const std::uint32_t (&ids)[3]) {
  if (depth == 2 && ids[0] == 5) return Stretch::kShort;
  if (depth == 3 && ids[0] == 5) return ids[2] != 0 ? Stretch::kPiece : Stretch::kIgnored;
  if (depth == 3 && ids[0] == 3 && ids[1] == 5) return Stretch::kDefinition;
  return Stretch::kIgnored;
}

// Files the tokens of one payload. The path state and counts live in locals
// so that the token loop keeps them in registers.
void file_payload(FiledNotes& notes, std::span<const std::uint8_t> payload, std::size_t ordinal) {
  const std::uint8_t* p = payload.data();
  const auto size = static_cast<std::uint32_t>(payload.size());
  std::size_t depth = 0;
  std::uint32_t ids[3] = {0, 0, 0};
  Stretch stretch = Stretch::kUnknown;
  std::size_t values = 0;
  std::size_t value_bytes = 0;

  // The first value of a stretch: is it one to note?
  auto note = [&](const Token& t, std::uint32_t pos) {
    if (stretch == Stretch::kUnknown) stretch = classify(depth, ids);
    const std::uint64_t place = place_of(ordinal, pos);
    switch (stretch) {
      case Stretch::kDefinition:
        if (t.key != kFieldName && t.key != kTypeRecord) return false;
        notes.definitions.push_back(id_note(dense_id(ids[2]), place));
        stretch = Stretch::kNotedDefinition;
        return false;
      case Stretch::kShort:
        if (t.key == 0 || t.key == kUnusedShortKey) return false;
        notes.short_values.push_back(id_note(dense_id(ids[1]), place));
        break;
      case Stretch::kPiece:
        if (t.key == 0 || t.size == 0) return false;
        notes.pieces.push_back(PieceNote::make(dense_id(ids[1]), dense_id(ids[2]), place));
        break;
      default:
        return false;
    }
    stretch = Stretch::kNotedRecord;
    return true;
  };

  std::uint32_t pos = 0;
  while (pos < size) {
    const Token t = read_token(p, size, pos);
    if (t.kind == TokenKind::kValue) {
      if (stretch == Stretch::kNotedRecord ||
          (stretch != Stretch::kIgnored && stretch != Stretch::kNotedDefinition && note(t, pos))) {
        ++values;
        value_bytes += t.size;
      }
    } else if (t.kind == TokenKind::kPush) {
      if (depth < 3) ids[depth] = t.id;
      ++depth;
      stretch = Stretch::kUnknown;
    } else if (t.kind == TokenKind::kPop) {
      if (depth > 0) --depth;
      stretch = Stretch::kUnknown;
    } else if (t.kind == TokenKind::kEnd) {
      break;
    }
    pos = t.next;
  }
  if (values == 0) return;
  notes.value_bound += values;
  // Each byte from 0x80 on may take two more bytes as text; counting the
  // whole payload once bounds all its record values together.
  notes.text_bound += value_bytes + 2 * high_byte_count(payload);
}

}  // namespace

void sort_notes(std::span<std::uint64_t> notes) { radix_sort_u64(notes); }

void sort_notes(std::span<PieceNote> notes) {
  // Keys: 3 bytes of the dense record id, then 8 of field and place.
  radix_sort(
      notes, 11,
      [](const PieceNote& n, unsigned level) -> std::size_t {
        if (level < 3) return (n.record >> (16 - 8 * level)) & 0xFF;
        const unsigned byte = level - 3;
        const std::uint32_t half = byte < 4 ? n.high : n.low;
        return (half >> (24 - 8 * (byte & 3))) & 0xFF;
      },
      [](const PieceNote& a, const PieceNote& b) { return a < b; });
}

FiledNotes file_values(std::span<const std::uint8_t> bytes) {
  FiledNotes notes;
  // Room for the common case, so that the lists rarely move while they grow;
  // pages that stay unused are never touched.
  const std::size_t blocks = bytes.size() / kBlockSize;
  notes.payloads.reserve(blocks);
  notes.short_values.reserve(blocks * 4);
  notes.pieces.reserve(blocks * 2);
  for_each_payload_block(bytes, [&](std::size_t block, std::size_t length) {
    // Ordinals must fit their 31 bits; no input held in memory comes near.
    if (notes.payloads.size() == kMaxPayloads) return;
    const std::size_t ordinal = notes.payloads.size();
    notes.payloads.push_back(payload_entry(block, length));
    file_payload(notes, bytes.subspan(block * kBlockSize + kPayloadOffset, length), ordinal);
  });
  return notes;
}

}  // namespace quillory::reader
