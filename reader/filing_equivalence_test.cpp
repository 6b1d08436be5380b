// The reader keeps only what can matter of the filed values. Here it is held
// against the plain reading: every value copied under a copy of its whole
// path into an ordered map, fields and records then read from that map.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "reader/block_walk.h"
#include "reader/creator.h"
#include "reader/fp_reader.h"
#include "reader/macroman.h"
#include "reader/size_check.h"
#include "reader/token_stream.h"
#include "tools/fixture_builder.h"

namespace quillory {
namespace {

using Path = std::vector<std::uint32_t>;
using Entry = std::pair<std::uint32_t, std::vector<std::uint8_t>>;

// Gives the expected outcome for a file without the reader's economies, so any value the reader
// drops early must make no difference here.
ParseOutcome plain_reading(std::span<const std::uint8_t> bytes) {
  std::optional<std::string> creator = reader::read_creator(bytes);
  std::map<Path, std::vector<Entry>> path_map;
  for (const std::size_t block : reader::walk_blocks(bytes)) {
    const auto payload = reader::block_payload(bytes, block);
    std::vector<reader::Token> tokens;
    const auto size = static_cast<std::uint32_t>(payload.size());
    // Tokens are gathered per block until an end token; each token's next gives the position to
    // resume from.
    for (std::uint32_t pos = 0; pos < size;) {
      const reader::Token t = reader::read_token(payload.data(), size, pos);
      if (t.kind == reader::TokenKind::kEnd) break;
      tokens.push_back(t);
      pos = t.next;
    }
    // The path restarts empty in every block, so pushes left open at a block's end do not carry
    // into the next.
    Path path;
    for (const reader::Token& t : tokens) {
      if (t.kind == reader::TokenKind::kPush) path.push_back(t.id);
      // A pop on the empty path is ignored rather than underflowing.
      if (t.kind == reader::TokenKind::kPop && !path.empty()) path.pop_back();
      if (t.kind == reader::TokenKind::kValue) {
        const auto data = payload.subspan(t.data, t.size);
        path_map[path].emplace_back(t.key, std::vector<std::uint8_t>(data.begin(), data.end()));
      }
    }
  }

  std::map<std::uint32_t, DbField> fields;
  for (const auto& [path, entries] : path_map) {
    // Only [3, 5, f] paths define fields, with f the field id.
    if (path.size() != 3 || path[0] != 3 || path[1] != 5) continue;
    std::optional<std::string> name;
    std::vector<std::uint8_t> type;
    // Entries are in file order, so a later key 1 or key 2 overwrites an earlier one and the
    // latest name and type win.
    for (const auto& [key, data] : entries) {
      if (key == 1) name = reader::decode_macroman(data);
      if (key == 2) type = data;
    }
    // A path with a type but no name gives no field.
    if (!name) continue;
    const FieldKind kind = type.size() >= 2 ? type[1] : type.size() == 1 ? type[0] : 0;
    fields[path[2]] = DbField{*name, type, path[2], kind};
  }
  // With fields 1 and 7, max_field is 7, so key 3 still counts without a field 3 while key 9 is
  // dropped; with no fields no key passes.
  const std::uint32_t max_field = fields.empty() ? 0 : fields.rbegin()->first;

  std::map<std::uint32_t, std::map<std::uint32_t, std::string>> records;
  for (const auto& [path, entries] : path_map) {
    // A [5, r] path holds one value per field, keyed by field id.
    if (path.size() == 2 && path[0] == 5) {
      for (const auto& [key, data] : entries) {
        if (key != 0 && key != 252 && key <= max_field) {
          records[path[1]][key] = reader::decode_macroman(data);
        }
      }
    } else if (path.size() == 3 && path[0] == 5 && path[2] >= 1 && path[2] <= max_field) {
      std::vector<std::uint8_t> joined;
      for (const auto& [key, data] : entries) {
        if (key != 0) joined.insert(joined.end(), data.begin(), data.end());
      }
      // The map orders [5, r] before [5, r, f], so this text replaces any [5, r] value for the
      // same field; an empty join leaves it as it was.
      if (!joined.empty()) records[path[1]][path[2]] = reader::decode_macroman(joined);
    }
  }

  DbTable table;
  table.name = creator ? "Table (" + *creator + ")" : "Table";
  for (const auto& [index, field] : fields) table.fields.push_back(field);
  for (const auto& [rid, values] : records) {
    table.records.start_record(rid);
    for (const auto& [field, text] : values) table.records.add_value(field, text);
  }
  // Fields or records alone would be enough here, but with no fields max_field is 0 and no record
  // is kept, so this agrees with parse_fp_file rejecting a file without fields.
  if (table.fields.empty() && table.records.empty()) return ParseRejection{NothingReadable{creator}};
  ParsedFile parsed;
  parsed.tables.push_back(std::move(table));
  parsed.creator = creator;
  parsed.size_mismatch = reader::has_size_mismatch(bytes);
  return parsed;
}

// Random payloads that spend most of their tokens under the paths that are
// read, with every token form, damage and odd ids mixed in.
class PayloadGenerator {
 public:
  // A fixed seed makes every run produce the same files.
  explicit PayloadGenerator(std::uint64_t seed) : random_(seed) {}

  std::vector<std::uint8_t> payload() {
    fixture::PayloadBuilder p;
    // The target is 1 to 1010 bytes; the last token may overshoot it.
    const std::size_t target = pick(1010) + 1;
    std::size_t depth = 0;
    while (p.size() < target) {
      const std::size_t choice = pick(100);
      // Of 100 choices: 14 head for a read path, 8 push, 2 wide push, 8 pop, 48 short value, 5
      // long value, and the rest odd or broken forms.
      if (choice < 14) {
        // Head for one of the read paths from the empty path.
        for (; depth > 0; --depth) p.pop();
        const std::size_t kind = pick(3);
        if (kind == 0) p.push(3).push(5).push(id());
        if (kind == 1) p.push(5).push(id());
        if (kind == 2) p.push(5).push(id()).push(id());
        // depth counts open pushes, so the next head for a read path can pop back to the empty
        // path; kind 1 opens two, the others three.
        depth = kind == 1 ? 2 : 3;
      } else if (choice < 22) {
        p.push(id());
        ++depth;
      } else if (choice < 24) {
        p.push_wide(static_cast<std::uint8_t>(4 + pick(3)));
        ++depth;
      } else if (choice < 32) {
        p.pop();
        // Pops at depth 0 are still written, to exercise pops on the empty path.
        if (depth > 0) --depth;
      } else if (choice < 80) {
        p.value(key(), data());
      } else if (choice < 85) {
        // One long-value key in four is drawn from 64 to 255; the rest fall from 0 to 64.
        p.long_value(static_cast<std::uint8_t>(pick(4) == 0 ? 64 + pick(192) : key() % 65), data());
      } else if (choice < 88) {
        p.value(255, std::string(5, 'q'));  // the 8-byte form
      } else if (choice < 92) {
        // Forms that are read past: multi-byte keys, 80..BF.
        p.raw({static_cast<std::uint8_t>(2 + pick(3)), 1, 2, 3, 4, 1, 0x61});
        p.raw({static_cast<std::uint8_t>(0x80 + pick(4)), 0x41, 0x41, 0x41});
        p.raw({0xFF, 0x02, 9, 9, 0x00, 0x01, 0x62});
      } else if (choice < 94) {
        p.raw({0x00, 0x01, 0x7A});  // key 0 through form 00
      } else if (choice < 95) {
        p.raw({0xFF, static_cast<std::uint8_t>(pick(2) == 0 ? 0x05 : 0x81), 0, 0});  // undefined
      } else {
        p.raw({static_cast<std::uint8_t>(pick(256))});  // noise, often a cut token
      }
    }
    std::vector<std::uint8_t> bytes = p.bytes();
    // One payload in four is cut at a length from 0 to its full size, often inside a token.
    if (pick(4) == 0) bytes.resize(pick(bytes.size() + 1));  // cut anywhere
    return bytes;
  }

  // Public so that random_file draws from the same stream.
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

 private:
  std::uint32_t id() {
    static constexpr std::uint32_t kIds[] = {0, 1, 2, 3, 5, 7, 9, 200, 252, 255,
                                             0x80, 0x1234, 0xC000, 0x40BFFF, 0xFFFFFFFF};
    return kIds[pick(std::size(kIds))];
  }
  std::uint8_t key() {
    static constexpr std::uint8_t kKeys[] = {0, 1, 1, 2, 2, 3, 7, 9, 63, 64, 200, 252, 255};
    return kKeys[pick(std::size(kKeys))];
  }
  std::string data() {
    // One value in four is empty; within a value, each byte is NUL one time in ten, a high byte
    // one in ten, otherwise a lowercase letter.
    std::string text(pick(4) == 0 ? 0 : pick(12), 'a');
    for (char& c : text) {
      const std::size_t kind = pick(10);
      c = kind == 0 ? '\0' : kind == 1 ? static_cast<char>(0x80 + pick(128)) : static_cast<char>('a' + pick(26));
    }
    return text;
  }

  std::mt19937_64 random_;
};

std::vector<std::uint8_t> random_file(PayloadGenerator& gen) {
  fixture::FileBuilder file;
  if (gen.pick(2) == 0) file.creator("Pro 5.0");
  const std::size_t blocks = 1 + gen.pick(10);
  // A shuffled chain through blocks 3.., sometimes damaged.
  std::vector<std::size_t> order;
  for (std::size_t b = 0; b < blocks; ++b) order.push_back(3 + b);
  // Shuffles every entry but the first, so block 3 always starts the chain.
  for (std::size_t i = order.size(); i > 2; --i) std::swap(order[i - 1], order[1 + gen.pick(i - 1)]);
  for (std::size_t k = 0; k < order.size(); ++k) {
    fixture::Block block(gen.payload());
    // Each link is the next block's number less one, and the last block's link is 0.
    block.link = k + 1 < order.size() ? static_cast<std::uint32_t>(order[k + 1] - 1) : 0;
    const std::size_t damage = gen.pick(30);
    // Each damage kind strikes one block in 30: a random link, a wrong header byte, a length past
    // 1010, or a length of 0.
    if (damage == 0) block.link = static_cast<std::uint32_t>(gen.pick(blocks + 4));
    if (damage == 1) block.header0 = 1;
    if (damage == 2) block.header1 = 1;
    if (damage == 3) block.length = static_cast<std::uint16_t>(1011 + gen.pick(60000));
    if (damage == 4) block.length = 0;
    file.place(order[k], std::move(block));
  }
  // One file in five also has a payload in block 2, outside the chain.
  if (gen.pick(5) == 0) file.place(2, fixture::Block(gen.payload()));
  if (gen.pick(5) == 0) file.trailing(std::vector<std::uint8_t>(gen.pick(1024), 0x41));
  return file.build();
}

TEST(FilingEquivalenceTest, RandomFilesReadAsThePlainReadingDoes) {
  PayloadGenerator gen(20240601);
  int parsed = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::vector<std::uint8_t> bytes = random_file(gen);
    const ParseOutcome expected = plain_reading(bytes);
    // ASSERT stops at the first difference and names the file.
    ASSERT_EQ(parse_fp_file(bytes), expected) << "file " << i;
    // Counts files whose expected table has records, so the final check shows record reading was
    // reached.
    parsed += std::holds_alternative<ParsedFile>(expected) &&
              !std::get<ParsedFile>(expected).tables.front().records.empty();
  }
  // The generator must reach the interesting cases, not only empty tables.
  EXPECT_GT(parsed, 500);
}

}  // namespace
}  // namespace quillory
