/*
 * Builds a test table file from a TableFileSpec, along with the DbTable that a reader of that file
 * should yield. Three zeroed header blocks come first. PayloadPacker then streams field
 * definitions under path 3,5,index and record values under 5,rid into fixed-size blocks. It pushes
 * and pops only the path levels that change, and reopens the path in each new payload. Values that
 * are long, or whose keys do not fit a byte, are split into pieces under 5,rid,field.
 * chain_payloads then links the blocks, shuffled when a seed is given, and the signature, creator
 * and block count are written into the header blocks.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <span>

#include "reader/macroman.h"
#include "tools/fixture_builder.h"
#include "tools/token_encoding.h"

namespace quillory::fixture {
namespace {

constexpr std::uint32_t kRecordsId = 5;
constexpr std::uint32_t kDefinitionsId = 3;
constexpr std::uint8_t kNameKey = 1;
constexpr std::uint8_t kTypeKey = 2;
constexpr std::uint8_t kPieceKey = 1;
// Room left for one token's data once the longest path prefix (three pushes)
// and the longest value header are in the payload.
constexpr std::size_t kLongestData = kPayloadRoom - 3 * 5 - 5;

// Field 0, fields above 255 and field 252 always go to pieces. A threshold of 0 means no
// threshold; otherwise longer values are pieced too, as is any value that cannot fit one payload.
bool is_short(std::uint32_t field, std::size_t size, std::size_t threshold) {
  if (field == 0 || field > 255 || field == 252) return false;
  if (threshold != 0 && size > threshold) return false;
  return size <= kLongestData;
}

// Writes tokens into consecutive blocks from block 3 on, reopening the path
// at the start of every payload.
class PayloadPacker {
 public:
  explicit PayloadPacker(std::vector<std::uint8_t>& file) : file_(file) {}

  std::size_t payloads() const { return payloads_; }

  // The room for data of a token with a `header`-byte header under `path`,
  // in the current payload.
  std::size_t room_under(std::span<const std::uint32_t> path, std::size_t header) const {
    if (!open_) return 0;
    const std::size_t need = transition_size(path) + header;
    // Returns 0 when the path change plus the header already fill the payload, so the subtraction
    // never wraps.
    return used_ + need >= kPayloadRoom ? 0 : kPayloadRoom - used_ - need;
  }

  // A token made of `header` and `data` under `path`; starts a new payload
  // when it does not fit the current one.
  void put(std::span<const std::uint32_t> path, std::span<const std::uint8_t> header,
           std::span<const std::uint8_t> data) {
    const std::size_t size = header.size() + data.size();
    // In a fresh payload the path starts empty, so the token pays for its full path; if it still
    // does not fit, the next check aborts.
    if (!open_ || used_ + transition_size(path) + size > kPayloadRoom) start_payload();
    if (used_ + transition_size(path) + size > kPayloadRoom) detail::fail("token too long for a payload");
    move_to(path);
    write(header);
    write(data);
  }

  void finish() {
    // Does nothing if no payload is open, so calling it twice or before any put writes nothing.
    if (!open_) return;
    std::uint8_t* block = file_.data() + block_offset_;
    // Stores the payload's byte count big-endian in bytes 12 and 13; tokens start at byte 14. A
    // used_ of 300 gives 01 2C.
    block[12] = static_cast<std::uint8_t>(used_ >> 8);
    block[13] = static_cast<std::uint8_t>(used_);
    open_ = false;
  }

 private:
  // Counts the leading ids that the current path shares with `path`.
  std::size_t common_prefix(std::span<const std::uint32_t> path) const {
    std::size_t c = 0;
    while (c < depth_ && c < path.size() && path_[c] == path[c]) ++c;
    return c;
  }

  // Costs one C0 per level left plus the pushes of the new levels: going from 3,5,7 to 5,9 takes
  // three C0s plus 2 + 2 bytes, 7 in all.
  std::size_t transition_size(std::span<const std::uint32_t> path) const {
    const std::size_t c = common_prefix(path);
    std::size_t size = depth_ - c;
    std::uint8_t buf[5];
    for (std::size_t i = c; i < path.size(); ++i) size += detail::encode_push(path[i], buf);
    return size;
  }

  // Must write exactly transition_size(path) bytes, because put's fit check counted that many.
  // path_ holds three ids, so a path has at most three levels.
  void move_to(std::span<const std::uint32_t> path) {
    const std::size_t c = common_prefix(path);
    for (; depth_ > c; --depth_) write_byte(0xC0);
    for (std::size_t i = c; i < path.size(); ++i) {
      std::uint8_t buf[5];
      write(std::span<const std::uint8_t>(buf, detail::encode_push(path[i], buf)));
      path_[depth_++] = path[i];
    }
  }

  // Closes the previous payload first, so its length is written before block_offset_ moves to the
  // newly appended zeroed block.
  void start_payload() {
    finish();
    block_offset_ = file_.size();
    file_.resize(file_.size() + kBlockSize, 0);
    used_ = 0;
    depth_ = 0;
    open_ = true;
    ++payloads_;
  }

  // Offsets skip the 14-byte block prefix; put's fit check keeps used_ within kPayloadRoom.
  void write_byte(std::uint8_t b) { file_[block_offset_ + 14 + used_++] = b; }
  void write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    std::memcpy(file_.data() + block_offset_ + 14 + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  std::vector<std::uint8_t>& file_;
  std::size_t block_offset_ = 0;
  std::size_t used_ = 0;
  bool open_ = false;
  std::size_t payloads_ = 0;
  // Holds the ids pushed so far in this payload; only the first depth_ entries are valid.
  std::array<std::uint32_t, 3> path_{};
  std::size_t depth_ = 0;
};

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void put_short(PayloadPacker& packer, std::span<const std::uint32_t> path, std::uint8_t key,
               std::string_view data) {
  std::uint8_t header[5];
  // 01 FF 05 would read as the 8-byte no-effect form: use a two-byte length.
  const bool one_byte = data.size() <= 0xFF && !(key == 0xFF && data.size() == 5);
  // Key 255 with 5 bytes of data becomes FF 01 FF 00 05.
  const std::size_t n = one_byte ? detail::encode_short_header(key, data.size(), header)
                                 : detail::encode_long_header(key, data.size(), header);
  packer.put(path, std::span<const std::uint8_t>(header, n), bytes_of(data));
}

void put_pieces(PayloadPacker& packer, std::span<const std::uint32_t> path, std::string_view data) {
  // Fill what is left of the current payload, at most 255 bytes a piece.
  while (!data.empty()) {
    // room_under is given a 2-byte header because kPieceKey is below 64. For example, 600 bytes
    // going into ample room are split into 255, 255 and 90.
    std::size_t take = std::min<std::size_t>({data.size(), 0xFF, packer.room_under(path, 2)});
    // When no room is left, takes a full piece and lets put start a new payload.
    if (take == 0) take = std::min<std::size_t>(data.size(), 0xFF);
    std::uint8_t header[3];
    const std::size_t n = detail::encode_short_header(kPieceKey, take, header);
    packer.put(path, std::span<const std::uint8_t>(header, n), bytes_of(data.substr(0, take)));
    data.remove_prefix(take);
  }
}

// Runs one step of SplitMix64, so the same seed gives the same shuffle on every build.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Chains the payloads 0..count-1, held in blocks 3.., in payload order; with a
// seed, first moves every payload but the first to a random block.
void chain_payloads(std::vector<std::uint8_t>& file, std::size_t count, std::uint64_t seed) {
  std::vector<std::size_t> slot(count);  // block index of each payload
  std::iota(slot.begin(), slot.end(), std::size_t{3});
  // A seed of 0 keeps payload order. With fewer than three payloads there is nothing to move
  // besides the fixed first one.
  if (seed != 0 && count > 2) {
    std::vector<std::size_t> payload_in(count);  // payload held by block 3 + i
    std::iota(payload_in.begin(), payload_in.end(), std::size_t{0});
    std::uint64_t state = seed;
    for (std::size_t i = count - 1; i >= 2; --i) {
      const std::size_t j = 1 + splitmix64(state) % i;  // 1..i, block 3 stays first
      std::swap_ranges(file.begin() + static_cast<std::ptrdiff_t>((3 + i) * kBlockSize),
                       file.begin() + static_cast<std::ptrdiff_t>((4 + i) * kBlockSize),
                       file.begin() + static_cast<std::ptrdiff_t>((3 + j) * kBlockSize));
      std::swap(payload_in[i], payload_in[j]);
      // Keeps slot as the inverse of payload_in for both swapped blocks, so the links follow
      // payloads to their new blocks.
      slot[payload_in[i]] = 3 + i;
      slot[payload_in[j]] = 3 + j;
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    // Writes at byte 6 of each payload's block the next payload's block index minus 1, and 0 for
    // the last. With slots 3,5,4, block 3 gets 4, block 5 gets 3 and block 4 gets 0.
    const std::uint32_t link = k + 1 < count ? static_cast<std::uint32_t>(slot[k + 1] - 1) : 0;
    put_be32(file.data() + slot[k] * kBlockSize + 6, link);
  }
}

}  // namespace

// Returns the first problem found, or nullopt if build_table_file may run. Duplicates are found by
// sorting and looking for equal neighbours.
std::optional<std::string> table_spec_problem(const TableFileSpec& layout) {
  if (layout.creator && layout.creator->size() > 0xFF) return "creator longer than 255 bytes";
  std::vector<std::uint32_t> indexes;
  for (const FieldSpec& field : layout.fields) {
    if (!is_pushable_id(field.index)) return "field index " + std::to_string(field.index) + " cannot be pushed";
    if (field.name.size() > kLongestData) return "field name too long";
    indexes.push_back(field.index);
  }
  std::ranges::sort(indexes);
  if (std::ranges::adjacent_find(indexes) != indexes.end()) return "two fields share an index";
  const std::uint32_t max_field = indexes.empty() ? 0 : indexes.back();

  std::vector<std::uint32_t> rids;
  std::vector<std::uint32_t> numbers;
  for (const RecordSpec& record : layout.records) {
    const std::string where = "record " + std::to_string(record.rid);
    if (!is_pushable_id(record.rid)) return where + ": rid cannot be pushed";
    if (record.values.empty()) return where + ": a record needs a value";
    rids.push_back(record.rid);
    numbers.clear();
    for (const auto& [field, text] : record.values) {
      // Checks record field numbers against the largest defined index, not against the set of
      // defined indexes.
      if (field == 0 || field > max_field) return where + ": field number outside 1..largest index";
      if (!is_short(field, text.size(), layout.piece_threshold)) {
        if (!is_pushable_id(field)) return where + ": pieced field number cannot be pushed";
        // put_pieces writes one token per chunk, so an empty pieced value would leave no token at
        // all.
        if (text.empty()) return where + ": an empty value cannot be stored in pieces";
      }
      numbers.push_back(field);
    }
    std::ranges::sort(numbers);
    if (std::ranges::adjacent_find(numbers) != numbers.end()) return where + ": a field number twice";
  }
  std::ranges::sort(rids);
  if (std::ranges::adjacent_find(rids) != rids.end()) return "two records share a rid";
  return std::nullopt;
}

std::vector<std::uint8_t> build_table_file(const TableFileSpec& layout) {
  // Aborts on any problem, so every file this returns comes from a spec that table_spec_problem
  // accepts.
  if (const auto problem = table_spec_problem(layout)) detail::fail(problem->c_str());

  // Room for what the tokens are likely to take, so that the file is not
  // copied while it grows.
  std::size_t estimate = 0;
  for (const FieldSpec& field : layout.fields) estimate += field.name.size() + 24;
  for (const RecordSpec& record : layout.records) {
    estimate += 12;
    for (const auto& [field, text] : record.values) estimate += text.size() + 4 + text.size() / 200;
  }
  std::vector<std::uint8_t> file;
  file.reserve((3 + estimate / (kPayloadRoom - 40) + 1) * kBlockSize);
  // Zero-fills blocks 0 to 2; the signature and header fields go into them after packing.
  file.resize(3 * kBlockSize, 0);
  PayloadPacker packer(file);
  for (const FieldSpec& field : layout.fields) {
    const std::array<std::uint32_t, 3> path = {kDefinitionsId, kRecordsId, field.index};
    put_short(packer, path, kNameKey, field.name);
    // Writes the type value as two bytes, a zero and then the kind, matching the {0, kind} that
    // expected_table puts in DbField.
    const std::array<char, 2> type = {0, static_cast<char>(field.kind)};
    put_short(packer, path, kTypeKey, std::string_view(type.data(), type.size()));
  }
  for (const RecordSpec& record : layout.records) {
    const std::array<std::uint32_t, 2> path = {kRecordsId, record.rid};
    for (const auto& [field, text] : record.values) {
      if (is_short(field, text.size(), layout.piece_threshold)) {
        put_short(packer, path, static_cast<std::uint8_t>(field), text);
      } else {
        const std::array<std::uint32_t, 3> pieces = {kRecordsId, record.rid, field};
        put_pieces(packer, pieces, text);
      }
    }
  }
  // Must run before chain_payloads, because it writes at block_offset_, which after a shuffle may
  // hold a different payload.
  packer.finish();
  chain_payloads(file, packer.payloads(), layout.shuffle_seed);

  std::ranges::copy(detail::kSignature, file.begin());
  if (layout.creator) {
    file[kCreatorOffset] = static_cast<std::uint8_t>(layout.creator->size());
    std::ranges::copy(*layout.creator, file.begin() + kCreatorOffset + 1);
  }
  if (layout.declare_block_count) {
    // Counts all blocks but two: 3 header blocks and 2 payloads give 3.
    put_be32(file.data() + kDeclaredCountOffset, static_cast<std::uint32_t>(file.size() / kBlockSize - 2));
  }
  return file;
}

DbTable expected_table(const TableFileSpec& layout) {
  DbTable table;
  table.name = layout.creator ? "Table (" + *layout.creator + ")" : "Table";
  for (const FieldSpec& field : layout.fields) {
    table.fields.push_back(DbField{reader::decode_macroman(bytes_of(field.name)),
                                   {0, field.kind}, field.index, field.kind});
  }
  // Orders expected fields by index, records by rid and values by field number, whatever order the
  // spec uses; the file keeps the spec's order.
  std::ranges::sort(table.fields, {}, &DbField::index);

  std::vector<const RecordSpec*> records;
  for (const RecordSpec& record : layout.records) records.push_back(&record);
  std::ranges::sort(records, {}, &RecordSpec::rid);
  for (const RecordSpec* record : records) {
    // Sorts a copy, so the spec's own value order is left unchanged.
    auto values = record->values;
    std::ranges::sort(values, {}, &std::pair<std::uint32_t, std::string>::first);
    table.records.start_record(record->rid);
    for (const auto& [field, text] : values) {
      table.records.add_value(field, reader::decode_macroman(bytes_of(text)));
    }
  }
  return table;
}

}  // namespace quillory::fixture
