// Filing, reduced to what can matter.
//
// Read literally, every value is copied under a copy of its whole path. Only
// three paths are ever read back: [3, 5, f] (field definitions), [5, r]
// (short values) and [5, r, f] (values in pieces); everything filed anywhere
// else is dropped unread. So the path is tracked as its depth and first three
// ids, values under any other path cost nothing, and where values can matter
// only places are noted (see FiledNotes), never the values themselves. A
// definition keeps the place of its latest name and type record, since later
// ones replace earlier ones. A record keeps one note per region, made once the
// region holds a value that can be used (a short value whose key is not 0 or
// 252; a non-empty piece with a key other than 0 of a field other than 0).
// Sorting the region notes by id and place later gives exactly the per-path
// filing order: reading the regions of one record in that order gives its
// short values and its pieces in the order in which they were filed.
#include "reader/value_notes.h"

#include <cstring>

#include "reader/block_walk.h"
#include "reader/radix_sort.h"

namespace quillory::reader {
namespace {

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

// Files the tokens of one payload. The path state and counts live in locals
// so that the token loop keeps them in registers.
void file_payload(FiledNotes& notes, std::span<const std::uint8_t> payload, std::size_t ordinal) {
  const std::uint8_t* p = payload.data();
  const auto size = static_cast<std::uint32_t>(payload.size());
  std::size_t depth = 0;
  std::uint32_t ids[3] = {0, 0, 0};
  DefinitionTable::Entry* definition = nullptr;  // of the current run under [3, 5, f]
  std::uint32_t region_start = 0;  // where the current [5, r] region began
  bool region_noted = false;
  std::size_t values = 0;
  std::size_t value_bytes = 0;

  std::uint32_t pos = 0;
  while (pos < size) {
    const Token t = read_token(p, size, pos);
    if (t.kind == TokenKind::kValue) {
      if (depth >= 2 && ids[0] == 5) {
        // A short value of [5, r] or a piece of [5, r, f]; deeper paths hold nothing.
        const bool usable = depth == 2 ? t.key != 0 && t.key != kUnusedShortKey
                                       : depth == 3 && ids[2] != 0 && t.key != 0 && t.size != 0;
        if (usable) {
          if (!region_noted) {
            notes.regions.push_back(note_of(dense_id(ids[1]), place_of(ordinal, region_start)));
            region_noted = true;
          }
          ++values;
          value_bytes += t.size;
        }
      } else if (depth == 3 && ids[0] == 3 && ids[1] == 5 &&
                 (t.key == kFieldName || t.key == kTypeRecord)) {
        if (definition == nullptr) definition = &notes.definitions.at(dense_id(ids[2]));
        (t.key == kFieldName ? definition->name : definition->type) = place_of(ordinal, pos) + 1;
      }
    } else if (t.kind == TokenKind::kPush) {
      if (depth < 3) ids[depth] = t.id;
      ++depth;
      definition = nullptr;
      if (depth == 2) {
        region_start = t.next;
        region_noted = false;
      }
    } else if (t.kind == TokenKind::kPop) {
      if (depth > 0) --depth;
      definition = nullptr;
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

FiledNotes file_values(std::span<const std::uint8_t> bytes) {
  FiledNotes notes;
  // Room for the common case, so that the lists rarely move while they grow;
  // pages that stay unused are never touched.
  const std::size_t blocks = bytes.size() / kBlockSize;
  notes.payloads.reserve(blocks);
  notes.regions.reserve(blocks * 4);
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
