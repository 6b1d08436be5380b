#include "reader/record_list_build.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "reader/macroman.h"

namespace quillory::reader {
namespace {

constexpr std::uint8_t kUnusedShortKey = 252;
constexpr std::size_t kPrefetchAhead = 16;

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

// Walks the records in ascending id and hands each stored value to `sink`:
// begin_value(rid, field), append(data) once or more, end_value().
template <class Sink>
void walk_records(const PayloadSource& source, std::span<const std::uint64_t> shorts,
                  std::span<const PieceNote> pieces, std::uint32_t max_field, Sink& sink) {
  ShortSlots slots;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < shorts.size() || j < pieces.size()) {
    std::uint32_t dense_rid = i < shorts.size() ? note_id(shorts[i]) : kDenseWideId;
    if (j < pieces.size()) dense_rid = std::min(dense_rid, pieces[j].record);
    const std::uint32_t rid = pushed_id(dense_rid);
    // Stretches of records a little ahead lie in blocks all over the input.
    if (i + kPrefetchAhead < shorts.size()) source.prefetch_at(shorts[i + kPrefetchAhead] & kPlaceMask);
    if (j + kPrefetchAhead < pieces.size()) source.prefetch_at(pieces[j + kPrefetchAhead].place());

    for (; i < shorts.size() && note_id(shorts[i]) == dense_rid; ++i) {
      source.values_at(shorts[i] & kPlaceMask, [&](std::uint8_t key, auto data) {
        if (key != 0 && key != kUnusedShortKey && key <= max_field) slots.set(key, data);
      });
    }
    std::size_t pieces_end = j;
    while (pieces_end < pieces.size() && pieces[pieces_end].record == dense_rid) ++pieces_end;

    // Merge the short values and the pieced values by field number; pieces
    // win over a short value of the same field.
    unsigned key = slots.next_key(1);
    std::size_t group = j;
    for (;;) {
      std::uint32_t piece_field = 0;
      const bool has_group = group < pieces_end &&
                             (piece_field = pushed_id(pieces[group].field())) <= max_field;
      if (!has_group && key == 256) break;
      if (has_group && (key == 256 || piece_field <= key)) {
        if (key != 256 && piece_field == key) key = slots.next_key(key + 1);
        const std::uint32_t dense_field = pieces[group].field();
        sink.begin_value(rid, piece_field);
        for (; group < pieces_end && pieces[group].field() == dense_field; ++group) {
          source.values_at(pieces[group].place(), [&](std::uint8_t piece_key, auto data) {
            if (piece_key != 0) sink.append(data);
          });
        }
        sink.end_value();
      } else {
        sink.begin_value(rid, key);
        sink.append(slots.data(key));
        sink.end_value();
        key = slots.next_key(key + 1);
      }
    }
    slots.clear();
    j = pieces_end;
  }
}

class ListWriter {
 public:
  explicit ListWriter(RecordList& list) : list_(list) {}

  void begin_value(std::uint32_t rid, std::uint32_t field) {
    if (last_rid_ != rid) {
      list_.start_record(rid);
      last_rid_ = rid;
    }
    text_ = &list_.begin_value(field);
  }
  void append(std::span<const std::uint8_t> data) {
    append_macroman(*text_, data.data(), data.size());
  }
  void end_value() { list_.end_value(); }

 private:
  RecordList& list_;
  std::string* text_ = nullptr;
  std::optional<std::uint32_t> last_rid_;
};

}  // namespace

RecordList build_record_list(const PayloadSource& source, std::span<std::uint64_t> short_values,
                             std::span<PieceNote> pieces, std::uint32_t max_field,
                             std::size_t value_bound, std::size_t text_bound) {
  RecordList list;
  if (max_field == 0) return list;
  sort_notes(short_values);
  sort_notes(pieces);
  // Every record holds a value of at least one noted stretch.
  list.reserve(std::min(short_values.size() + pieces.size(), value_bound), value_bound, text_bound);
  ListWriter writer(list);
  walk_records(source, short_values, pieces, max_field, writer);
  return list;
}

}  // namespace quillory::reader
