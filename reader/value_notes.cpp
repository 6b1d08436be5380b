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

#include "reader/block_walk.h"

namespace quillory::reader {
namespace {

enum class Stretch : std::uint8_t {
  kUnknown,     // the path changed; decided at the next value
  kIgnored,     // nothing under this path is read
  kNoted,       // a note for this stretch exists
  kDefinition,  // under [3, 5, f], no kept value yet
  kShort,       // under [5, r]
  kPiece,       // under [5, r, f], f not 0
};

constexpr std::uint8_t kFieldName = 1;
constexpr std::uint8_t kTypeRecord = 2;
constexpr std::uint8_t kUnusedShortKey = 252;

class PayloadFiler {
 public:
  explicit PayloadFiler(FiledNotes& notes) : notes_(notes) {}

  void file(std::span<const std::uint8_t> payload, std::size_t ordinal) {
    const std::uint8_t* p = payload.data();
    const auto size = static_cast<std::uint32_t>(payload.size());
    depth_ = 0;
    stretch_ = Stretch::kUnknown;
    std::uint32_t pos = 0;
    while (pos < size) {
      const Token t = read_token(p, size, pos);
      switch (t.kind) {
        case TokenKind::kValue:
          if (stretch_ != Stretch::kNoted && stretch_ != Stretch::kIgnored) note(t, pos, ordinal);
          break;
        case TokenKind::kPush:
          if (depth_ < 3) ids_[depth_] = t.id;
          ++depth_;
          stretch_ = Stretch::kUnknown;
          break;
        case TokenKind::kPop:
          if (depth_ > 0) --depth_;
          stretch_ = Stretch::kUnknown;
          break;
        case TokenKind::kOther:
          break;
        case TokenKind::kEnd:
          return;
      }
      pos = t.next;
    }
  }

 private:
  Stretch classify() const {
    if (depth_ == 2 && ids_[0] == 5) return Stretch::kShort;
    if (depth_ == 3 && ids_[0] == 5) return ids_[2] != 0 ? Stretch::kPiece : Stretch::kIgnored;
    if (depth_ == 3 && ids_[0] == 3 && ids_[1] == 5) return Stretch::kDefinition;
    return Stretch::kIgnored;
  }

  void note(const Token& t, std::uint32_t pos, std::size_t ordinal) {
    if (stretch_ == Stretch::kUnknown) {
      stretch_ = classify();
      if (stretch_ == Stretch::kIgnored) return;
    }
    const std::uint64_t place = place_of(ordinal, pos);
    switch (stretch_) {
      case Stretch::kDefinition:
        if (t.key != kFieldName && t.key != kTypeRecord) return;
        notes_.definitions.push_back(id_note(dense_id(ids_[2]), place));
        break;
      case Stretch::kShort:
        if (t.key == 0 || t.key == kUnusedShortKey) return;
        notes_.short_values.push_back(id_note(dense_id(ids_[1]), place));
        break;
      case Stretch::kPiece:
        if (t.key == 0 || t.size == 0) return;
        notes_.pieces.push_back(PieceNote::make(dense_id(ids_[1]), dense_id(ids_[2]), place));
        break;
      default:
        return;
    }
    stretch_ = Stretch::kNoted;
  }

  FiledNotes& notes_;
  std::size_t depth_ = 0;
  std::uint32_t ids_[3] = {0, 0, 0};
  Stretch stretch_ = Stretch::kUnknown;
};

}  // namespace

FiledNotes file_values(std::span<const std::uint8_t> bytes) {
  FiledNotes notes;
  notes.payload_blocks = walk_blocks(bytes);
  // Ordinals must fit their 31 bits; no input held in memory comes near.
  if (notes.payload_blocks.size() > kMaxPayloads) notes.payload_blocks.resize(kMaxPayloads);
  PayloadFiler filer(notes);
  for (std::size_t ordinal = 0; ordinal < notes.payload_blocks.size(); ++ordinal) {
    filer.file(block_payload(bytes, notes.payload_blocks[ordinal]), ordinal);
  }
  return notes;
}

}  // namespace quillory::reader
