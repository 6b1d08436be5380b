#pragma once
// Builds FileMaker Pro 3-6 shaped files for tests, fuzz seeds and benchmarks,
// so that a file is described in a few lines instead of a hex dump.
//
// Preconditions (ids that no push token can carry, tokens that do not fit a
// payload, tables the reader could not give back) are programming errors of
// the caller: the builders print the reason and abort.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/db_table.h"

namespace quillory::fixture {

inline constexpr std::size_t kBlockSize = 1024;
inline constexpr std::size_t kPayloadRoom = 1010;  // payload bytes a block can hold
inline constexpr std::size_t kCreatorOffset = 541;
inline constexpr std::size_t kDeclaredCountOffset = 2054;

// Ids a push token can carry: 0 to 0x807F, 0xC000 to 0x40BFFF, 0xFFFFFFFF.
bool is_pushable_id(std::uint32_t id);
// The n-th pushable id in ascending order (n below 4,227,201), for tables
// numbered 0, 1, 2, ... whose ids must be pushable.
std::uint32_t nth_pushable_id(std::uint32_t n);

// The bytes of one payload, token by token.
class PayloadBuilder {
 public:
  // The shortest of C1, C2, C3 that carries `id`; 0xFFFFFFFF uses push_wide().
  PayloadBuilder& push(std::uint32_t id);
  // Z = C0 + extra with `extra` further bytes (4 to 62), pushing 0xFFFFFFFF.
  PayloadBuilder& push_wide(std::uint8_t extra = 4);
  PayloadBuilder& pop();
  // 40+key L data for keys below 64, else 01 key L data; at most 255 bytes.
  // Written as asked, even when it reads as the 8-byte form 01 FF 05.
  PayloadBuilder& value(std::uint8_t key, std::string_view data);
  // FF 40+key L16 data for keys up to 64, else FF 01 key L16 data.
  PayloadBuilder& long_value(std::uint8_t key, std::string_view data);
  PayloadBuilder& raw(std::initializer_list<std::uint8_t> bytes);
  PayloadBuilder& raw(std::span<const std::uint8_t> bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// One 1 KiB block after the two header blocks.
struct Block {
  std::vector<std::uint8_t> payload;     // written from block offset 14, cut at 1010 bytes
  std::uint8_t header0 = 0;              // 1: the payload is not collected
  std::uint8_t header1 = 0;              // anything but 0 makes the block unusable
  std::optional<std::uint32_t> link;     // unset: automatic (see FileBuilder)
  std::optional<std::uint16_t> length;   // unset: the payload's size

  Block() = default;
  explicit Block(std::vector<std::uint8_t> bytes) : payload(std::move(bytes)) {}
  explicit Block(const PayloadBuilder& builder) : payload(builder.bytes()) {}
  Block& with_headers(std::uint8_t byte0, std::uint8_t byte1) {
    header0 = byte0;
    header1 = byte1;
    return *this;
  }
  Block& with_link(std::uint32_t value) {
    link = value;
    return *this;
  }
  Block& with_length(std::uint16_t value) {
    length = value;
    return *this;
  }
};

// A whole file: the signature, an optional creator text, blocks, the declared
// block count and trailing bytes.
class FileBuilder {
 public:
  // Length byte at 541 and the raw bytes from 542 (at most 255 bytes).
  FileBuilder& creator(std::string_view raw);
  // Written at 2054 as given. Unset: the true count (whole blocks minus two),
  // unless a block was placed at index 2.
  FileBuilder& declared_block_count(std::uint32_t count);
  // The next block of the default chain, at indexes 3, 4, 5, ... Unset links
  // join appended blocks in order; the last one's link is 0.
  FileBuilder& append(Block block);
  // A block at a fixed index (2 or more), written after the appended ones;
  // an unset link is 0.
  FileBuilder& place(std::size_t index, Block block);
  // At least this many whole blocks (zero-filled). The file always has at
  // least three: two header blocks and block 2.
  FileBuilder& block_count(std::size_t count);
  // Bytes after the last whole block.
  FileBuilder& trailing(std::vector<std::uint8_t> bytes);
  // Raw bytes at any offset, written last; the file grows to hold them.
  FileBuilder& poke(std::size_t offset, std::vector<std::uint8_t> bytes);

  std::vector<std::uint8_t> build() const;

 private:
  std::optional<std::string> creator_;
  std::optional<std::uint32_t> declared_;
  std::vector<Block> appended_;
  std::vector<std::pair<std::size_t, Block>> placed_;
  std::size_t block_count_ = 3;
  std::vector<std::uint8_t> trailing_;
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> pokes_;
};

// ---- A whole table, described at the level the reader gives it back.

struct FieldSpec {
  std::uint32_t index;
  std::string name;  // raw MacRoman bytes
  std::uint8_t kind;
};

struct RecordSpec {
  std::uint32_t rid;
  std::vector<std::pair<std::uint32_t, std::string>> values;  // raw MacRoman bytes
};

struct TableFileSpec {
  std::optional<std::string> creator;  // written at offset 541 when present
  std::vector<FieldSpec> fields;
  std::vector<RecordSpec> records;
  std::size_t piece_threshold = 0;     // values longer than this are stored in pieces under [5,r,f]; 0 = never
  std::uint64_t shuffle_seed = 0;      // 0: payload blocks chained in block order; else a shuffled chain order
  bool declare_block_count = true;     // write the true block count at offset 2054 (no size mismatch)
};

// Packs the definitions and records into as few payloads as they fit.
// Values go in pieces also when they cannot be short values: field numbers
// above 255 or 252, and values longer than fit a payload. Requires pushable
// field indexes and rids, no duplicates, a value only for field numbers from
// 1 to the largest index, non-empty records, and non-empty pieced values.
std::vector<std::uint8_t> build_table_file(const TableFileSpec& layout);

// Why build_table_file cannot write `layout` so that it reads back, or nothing.
std::optional<std::string> table_spec_problem(const TableFileSpec& layout);

// The table the reader gives back for build_table_file(layout): names and
// values decoded, fields and records sorted, type record {0, kind}.
DbTable expected_table(const TableFileSpec& layout);

}  // namespace quillory::fixture
