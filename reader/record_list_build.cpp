#include "reader/record_list_build.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "reader/macroman.h"

namespace quillory::reader {
namespace {

constexpr std::uint8_t kUnusedShortKey = 252;
constexpr std::size_t kPrefetchAhead = 8;
constexpr std::size_t kInsertionSortLimit = 32;

// The short values of one record: the latest data per key 1..255.
class ShortSlots {
 public:
  void set(std::uint8_t key, std::span<const std::uint8_t> data) {
    data_[key] = data;
    present_[key >> 6] |= std::uint64_t{1} << (key & 63);
  }
  // The smallest key from `from` on that holds a value, or 256.
  unsigned next_key(unsigned from) const {
    for (unsigned word = from >> 6; word < 4; ++word) {
      std::uint64_t bits = present_[word];
      if (word == from >> 6) bits &= ~std::uint64_t{0} << (from & 63);
      if (bits != 0) return word * 64 + static_cast<unsigned>(std::countr_zero(bits));
    }
    return 256;
  }
  std::span<const std::uint8_t> data(unsigned key) const { return data_[key]; }
  void clear() { present_ = {}; }

 private:
  std::array<std::span<const std::uint8_t>, 256> data_{};
  std::array<std::uint64_t, 4> present_{};
};

// Reads one record region: short values into `slots`, pieces of fields 1 to
// `max_field` into `pieces` as note_of(dense f, place of the piece).
void read_region(const PayloadSource& source, std::uint64_t region, std::uint32_t max_field,
                 ShortSlots& slots, std::vector<std::uint64_t>& pieces) {
  const std::uint64_t place = note_place(region);
  const auto payload = source.payload_of(place);
  const std::uint64_t payload_place = place - offset_of(place);
  const auto size = static_cast<std::uint32_t>(payload.size());
  std::size_t depth = 2;  // the region starts right after [5, r] was pushed
  std::uint32_t field = 0;
  for (std::uint32_t pos = offset_of(place); pos < size;) {
    const Token t = read_token(payload.data(), size, pos);
    if (t.kind == TokenKind::kValue) {
      if (depth == 2) {
        if (t.key != 0 && t.key != kUnusedShortKey && t.key <= max_field) {
          slots.set(t.key, payload.subspan(t.data, t.size));
        }
      } else if (depth == 3 && field != 0 && field <= max_field && t.key != 0 && t.size != 0) {
        pieces.push_back(note_of(dense_id(field), payload_place + pos));
      }
    } else if (t.kind == TokenKind::kPush) {
      if (++depth == 3) field = t.id;
    } else if (t.kind == TokenKind::kPop) {
      if (--depth < 2) return;
    } else if (t.kind == TokenKind::kEnd) {
      return;
    }
    pos = t.next;
  }
}

void sort_pieces(std::vector<std::uint64_t>& pieces) {
  if (pieces.size() <= kInsertionSortLimit) {
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      const std::uint64_t v = pieces[i];
      std::size_t j = i;
      for (; j > 0 && v < pieces[j - 1]; --j) pieces[j] = pieces[j - 1];
      pieces[j] = v;
    }
  } else {
    sort_notes(pieces);
  }
}

// Merges the short values and the pieced values of one record by field
// number; pieces win over a short value of the same field.
void write_record(const PayloadSource& source, std::uint32_t rid, const ShortSlots& slots,
                  std::span<const std::uint64_t> pieces, RecordList& list) {
  bool started = false;
  auto begin_value = [&](std::uint32_t field) -> std::string& {
    if (!started) list.start_record(rid);
    started = true;
    return list.begin_value(field);
  };
  unsigned key = slots.next_key(1);
  std::size_t i = 0;
  while (i < pieces.size() || key < 256) {
    const std::uint32_t piece_field = i < pieces.size() ? pushed_id(note_id(pieces[i])) : 0;
    if (i < pieces.size() && (key == 256 || piece_field <= key)) {
      if (piece_field == key) key = slots.next_key(key + 1);
      std::string& text = begin_value(piece_field);
      const std::uint32_t dense_field = note_id(pieces[i]);
      for (; i < pieces.size() && note_id(pieces[i]) == dense_field; ++i) {
        const auto data = source.value_at(note_place(pieces[i]));
        append_macroman(text, data.data(), data.size());
      }
    } else {
      const auto data = slots.data(key);
      append_macroman(begin_value(key), data.data(), data.size());
      key = slots.next_key(key + 1);
    }
    list.end_value();
  }
}

}  // namespace

RecordList build_record_list(const PayloadSource& source, std::span<std::uint64_t> regions,
                             std::uint32_t max_field, std::size_t value_bound,
                             std::size_t text_bound) {
  RecordList list;
  if (max_field == 0) return list;
  sort_notes(regions);
  // Every record holds a value of at least one noted region.
  list.reserve(std::min(regions.size(), value_bound), value_bound, text_bound);
  ShortSlots slots;
  std::vector<std::uint64_t> pieces;
  for (std::size_t i = 0; i < regions.size();) {
    const std::uint32_t dense_rid = note_id(regions[i]);
    for (; i < regions.size() && note_id(regions[i]) == dense_rid; ++i) {
      // Regions a little ahead lie in blocks all over the input.
      if (i + kPrefetchAhead < regions.size()) {
        source.prefetch_from(note_place(regions[i + kPrefetchAhead]));
      }
      read_region(source, regions[i], max_field, slots, pieces);
    }
    sort_pieces(pieces);
    write_record(source, pushed_id(dense_rid), slots, pieces, list);
    slots.clear();
    pieces.clear();
  }
  return list;
}

}  // namespace quillory::reader
