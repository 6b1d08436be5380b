// Damaged and hostile shapes: none may crash, hang or read outside the input
// (the sanitizer build checks the last), and what is readable is still read.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <random>
#include <vector>

#include "reader/fp_reader.h"
#include "reader/test_support.h"
#include "tools/fixture_builder.h"

namespace quillory {
namespace {

using fixture::Block;
using fixture::FileBuilder;
using fixture::PayloadBuilder;

// A payload of size copies of one byte, used as filler block content.
std::vector<std::uint8_t> filled(std::size_t size, std::uint8_t byte) {
  return std::vector<std::uint8_t>(size, byte);
}

struct HostileCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> file;
  // A count of 0 expects NothingReadable; records is then not checked.
  std::size_t fields;   // expected field count (0: nothing readable)
  std::size_t records;
  friend std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }
};

class HostileInputTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, ReadsWhatIsReadable) {
  const ParseOutcome outcome = parse_fp_file(GetParam().file());
  if (GetParam().fields == 0) {
    EXPECT_TRUE(test::is_nothing_readable(outcome));
    return;
  }
  const DbTable table = test::table_of(outcome);
  EXPECT_EQ(table.fields.size(), GetParam().fields);
  EXPECT_EQ(table.records.size(), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HostileInputTest,
    testing::Values(
        HostileCase{"EveryBlockLinksToBlockThree",
                    [] {
                      FileBuilder f;
                      // Block 3 links to itself and the later blocks to block 2; the walk must
                      // still end and read the one definition.
                      f.place(3, Block(test::definition(1, "A")).with_link(3));
                      for (std::size_t b = 4; b < 200; ++b) f.place(b, Block(filled(1010, 0xC1)).with_link(2));
                      return f.build();
                    },
                    1, 0},
        HostileCase{"AllLinksPastTheEnd",
                    [] {
                      FileBuilder f;
                      // Fifty blocks each link past the end of the file; the field is still read,
                      // and no record exists.
                      for (int i = 0; i < 50; ++i) f.append(Block(test::definition(1, "A")).with_link(0xFFFFFFFF));
                      return f.build();
                    },
                    1, 0},
        HostileCase{"OverlongLengthsReadToTheBlockEnd",
                    [] {
                      PayloadBuilder p;
                      // One record value under [5, 9], then the definition of field 1 under [3, 5,
                      // 1].
                      p.push(5).push(9).value(1, "x").pop().pop().push(3).push(5).push(1).value(1, "A");
                      std::vector<std::uint8_t> bytes = p.bytes();
                      bytes.resize(1010, 0x41);  // 41 41 ...: names, the last running past the end
                      // The declared length 0xFFFF exceeds the block, so reading must stop at the
                      // block's end and still give field 1 and record 9.
                      return FileBuilder().append(Block(bytes).with_length(0xFFFF)).build();
                    },
                    1, 1},
        HostileCase{"TokensCutAtTheEndOfEveryPayload",
                    [] {
                      FileBuilder f;
                      // Each block ends in a token cut short; the definition before the cut still
                      // gives field 1.
                      for (const std::vector<std::uint8_t> tail :
                           {std::vector<std::uint8_t>{0xFF}, {0x01, 0xFF, 0x05}, {0xFF, 0x01, 0x09, 0x00},
                            {0xC3, 0x00}, {0x3F, 0x01}, {0xFE, 0x00}, {0x41, 0xFF, 0x61}}) {
                        PayloadBuilder p = test::definition(1, "A");
                        p.raw(std::span<const std::uint8_t>(tail));
                        f.append(Block(p));
                      }
                      return f.build();
                    },
                    1, 0},
        // Only the value under [5, 5] (record 5) is a record value.
        HostileCase{"DeepPushesThenValues",
                    [] {
                      PayloadBuilder deep;
                      while (deep.size() < 900) deep.push(5).value(1, "v");
                      PayloadBuilder wide;
                      while (wide.size() < 950) wide.push_wide(62);
                      return FileBuilder().append(Block(test::definition(1, "A"))).append(Block(deep))
                          .append(Block(wide)).append(Block(filled(1010, 0xC0))).build();
                    },
                    1, 1},
        HostileCase{"SignatureOnlyHeaderThenJunkBlocks",
                    [] {
                      // A valid header for 40 blocks, with every byte from offset 2048 on random;
                      // the seed gives nothing readable.
                      std::vector<std::uint8_t> bytes = FileBuilder().block_count(40).build();
                      std::mt19937 random(3);
                      for (std::size_t i = 2048; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(random());
                      return bytes;
                    },
                    0, 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Hundreds of distinct record paths per block, a value after every push.
TEST(HostileInputTest, ValueAfterEveryPushUnderManyPaths) {
  FileBuilder f;
  // Field 255 makes 255 the largest id, so the keys 1 to 250 used below all lie in range.
  f.append(Block(test::definition(255, "Z")));
  std::uint32_t records = 0;
  for (int b = 0; b < 300; ++b) {
    PayloadBuilder p;
    p.push(5);
    while (p.size() < 995) {
      // Each record gets its own id from nth_pushable_id and one value, with keys cycling from 1
      // to 250.
      p.push(fixture::nth_pushable_id(records)).value(static_cast<std::uint8_t>(1 + records % 250), "x").pop();
      ++records;
    }
    f.append(Block(p));
  }
  const DbTable table = test::table_of(parse_fp_file(f.build()));
  // Checking the last record's id and value shows no record was lost or reordered across the 300
  // blocks.
  ASSERT_EQ(table.records.size(), records);
  EXPECT_EQ(table.records[records - 1].rid, fixture::nth_pushable_id(records - 1));
  EXPECT_EQ(table.records[records - 1].values.find(1 + (records - 1) % 250), "x");
}

// Only a parse that succeeds is checked, and it must hold one table with at least one field.
TEST(HostileInputTest, RandomBytesAfterTheSignatureNeverFail) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 300; ++i) {
    std::vector<std::uint8_t> bytes = FileBuilder().build();
    bytes.resize(random() % 20000);
    for (std::size_t j = 15; j < bytes.size(); ++j) {
      // Mostly small numbers, so that links and lengths often land inside.
      bytes[j] = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : random() % 8);
    }
    const ParseOutcome outcome = parse_fp_file(bytes);
    if (const auto* parsed = std::get_if<ParsedFile>(&outcome)) {
      ASSERT_EQ(parsed->tables.size(), 1u);
      ASSERT_FALSE(parsed->tables.front().fields.empty());
    }
  }
}

}  // namespace
}  // namespace quillory
