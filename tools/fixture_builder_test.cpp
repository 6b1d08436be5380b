/*
 * Checks the fixture builders against the real reader. Single push and value tokens are decoded
 * with read_token, and whole files with parse_fp_file. Exact byte layouts are checked at fixed
 * offsets. Parameterized round trips then require that table_spec_problem accepts each layout and
 * that parsing build_table_file's output gives back expected_table. Separate tests cover shuffled
 * and undeclared files and the rejected table layouts.
 */
#include "tools/fixture_builder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "reader/fp_reader.h"
#include "reader/token_stream.h"

namespace quillory::fixture {
namespace {

// The id a push token carries, as the reader reads it.
std::uint32_t read_pushed(const PayloadBuilder& p) {
  // Decodes from offset 0 and requires one push token that uses every byte, so no stray bytes
  // follow the id.
  const auto& bytes = p.bytes();
  const reader::Token t =
      reader::read_token(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
  EXPECT_EQ(t.kind, reader::TokenKind::kPush);
  EXPECT_EQ(t.next, bytes.size());
  return t.id;
}

TEST(PayloadBuilderTest, PushesTheShortestFormThatTheReaderReadsBack) {
  struct Case {
    std::uint32_t id;
    std::size_t size;
  };
  // Each id sits at a boundary of a push form. Ids up to 0xFF take 2 bytes, ids up to 0x807F take
  // 3, and 0xC000 to 0x40BFFF take 4. 0xFFFFFFFF goes through push_wide's default of 4 extra
  // bytes, giving 5.
  for (const Case c : {Case{0, 2}, Case{0x80, 2}, Case{0xFF, 2}, Case{0x100, 3}, Case{0x807F, 3},
                       Case{0xC000, 4}, Case{0x123456, 4}, Case{0x40BFFF, 4}, Case{0xFFFFFFFF, 5}}) {
    PayloadBuilder p;
    p.push(c.id);
    EXPECT_EQ(p.size(), c.size) << c.id;
    EXPECT_EQ(read_pushed(p), c.id);
  }
  PayloadBuilder wide;
  // With 62 extra bytes the token is 1 + 62 = 63 bytes and still reads as the wide id.
  wide.push_wide(62);
  EXPECT_EQ(wide.size(), 63u);
  EXPECT_EQ(read_pushed(wide), 0xFFFFFFFFu);
}

TEST(PayloadBuilderTest, ValueFormsReadBackWithTheirKeys) {
  // Keys 63 and 64 straddle the point where value() moves from the 40+key form to 01 key, and 200
  // and 255 need the prefixed form in both builders.
  for (const int key : {0, 1, 63, 64, 200, 255}) {
    for (const bool long_form : {false, true}) {
      PayloadBuilder p;
      // value(255, "abcde") would begin 01 FF 05, which the header says reads as the 8-byte form,
      // so that one case uses four bytes.
      const std::string data = key == 255 && !long_form ? "abcd" : "abcde";
      if (long_form) p.long_value(static_cast<std::uint8_t>(key), data);
      else p.value(static_cast<std::uint8_t>(key), data);
      const auto& bytes = p.bytes();
      const reader::Token t =
          reader::read_token(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
      ASSERT_EQ(t.kind, reader::TokenKind::kValue) << key << long_form;
      EXPECT_EQ(t.key, key);
      EXPECT_EQ(std::string(bytes.begin() + t.data, bytes.begin() + t.data + t.size), data);
      EXPECT_EQ(t.next, bytes.size());
    }
  }
  PayloadBuilder exact;
  // Worked bytes: value(1,"ab") is 41 02 'a' 'b'; long_value(9,"a") is FF 49 00 01 'a';
  // value(64,"a") is 01 40 01 'a'; long_value(200,"a") is FF 01 C8 00 01 'a'.
  exact.value(1, "ab").long_value(9, "a").value(64, "a").long_value(200, "a");
  EXPECT_EQ(exact.bytes(), (std::vector<std::uint8_t>{0x41, 0x02, 0x61, 0x62, 0xFF, 0x49, 0x00, 0x01,
                                                      0x61, 0x01, 0x40, 0x01, 0x61, 0xFF, 0x01, 0xC8,
                                                      0x00, 0x01, 0x61}));
}

TEST(PushableIdTest, NumbersThePushableIdsInOrder) {
  // The first range 0 to 0x807F holds 0x8080 ids, so index 0x8080 is the first id of the next
  // range, 0xC000. That range adds 0x400000 ids, ending at index 4227199. This makes 0xFFFFFFFF
  // index 4227200.
  EXPECT_EQ(nth_pushable_id(0), 0u);
  EXPECT_EQ(nth_pushable_id(0x807F), 0x807Fu);
  EXPECT_EQ(nth_pushable_id(0x8080), 0xC000u);
  EXPECT_EQ(nth_pushable_id(4227199), 0x40BFFFu);
  EXPECT_EQ(nth_pushable_id(4227200), 0xFFFFFFFFu);
  EXPECT_FALSE(is_pushable_id(0x8080));
  EXPECT_FALSE(is_pushable_id(0xBFFF));
  EXPECT_FALSE(is_pushable_id(0x40C000));
  EXPECT_TRUE(is_pushable_id(0xFFFFFFFF));
}

// Big-endian read, the inverse of the builder's put_be32.
std::uint32_t be32_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16 |
         std::uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

TEST(FileBuilderTest, LaysOutHeaderBlocksAndTrailingBytes) {
  PayloadBuilder p;
  p.value(1, "x");
  const auto bytes = FileBuilder()
                         .creator("Tools")
                         .append(Block(p))
                         .append(Block(p).with_headers(1, 2))
                         .place(7, Block(p).with_link(9).with_length(2000))
                         .trailing({0xAA, 0xBB})
                         .poke(100, {0x42})
                         .build();
  // Two appended blocks and one placed at 7 make 8 whole blocks, and the two trailing bytes
  // follow.
  ASSERT_EQ(bytes.size(), 8 * 1024 + 2u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[14], 0xC0);
  EXPECT_EQ(bytes[541], 5);
  EXPECT_EQ(std::string(bytes.begin() + 542, bytes.begin() + 547), "Tools");
  EXPECT_EQ(be32_at(bytes, 2054), 6u);  // whole blocks after the first two
  EXPECT_EQ(be32_at(bytes, 3 * 1024 + 6), 3u);  // names block 4
  EXPECT_EQ(be32_at(bytes, 4 * 1024 + 6), 0u);  // last appended block
  EXPECT_EQ(bytes[4 * 1024], 1);
  EXPECT_EQ(bytes[4 * 1024 + 1], 2);
  EXPECT_EQ(be32_at(bytes, 7 * 1024 + 6), 9u);
  // The length 2000 is written as given, although it exceeds the 1010 bytes a block can hold.
  EXPECT_EQ(bytes[7 * 1024 + 12], 0x07);  // 2000 = 07D0
  EXPECT_EQ(bytes[7 * 1024 + 13], 0xD0);
  // value(1, "x") is 41 01 78, so the stored length is 3 and the payload starts with 0x41 at
  // offset 14.
  EXPECT_EQ(bytes[3 * 1024 + 13], 3);     // the payload's own size
  EXPECT_EQ(bytes[3 * 1024 + 14], 0x41);
  EXPECT_EQ(bytes[100], 0x42);
  EXPECT_EQ(bytes[8 * 1024], 0xAA);
  // Even with no blocks the file keeps its minimum of three blocks, while the declared count is
  // written exactly as given.
  EXPECT_EQ(FileBuilder().declared_block_count(77).build().size(), 3072u);
  EXPECT_EQ(be32_at(FileBuilder().declared_block_count(77).build(), 2054), 77u);
}

std::string text_of(std::size_t length, std::uint32_t seed) {
  std::string text(length, ' ');
  // A deterministic lowercase text: letter i is 'a' plus (seed + 7i) mod 26, so any length can be
  // rebuilt from the same seed.
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (seed + i * 7) % 26);
  return text;
}

struct RoundTripCase {
  const char* name;
  TableFileSpec layout;
  // Printing only the name keeps gtest's failure output short.
  friend std::ostream& operator<<(std::ostream& os, const RoundTripCase& c) { return os << c.name; }
};

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ReaderGivesBackTheSpecifiedTable) {
  const TableFileSpec& layout = GetParam().layout;
  // Checked first so that a bad layout is reported as such, not as a mismatch from the reader.
  ASSERT_EQ(table_spec_problem(layout), std::nullopt);
  const std::vector<std::uint8_t> bytes = build_table_file(layout);
  EXPECT_EQ(bytes.size() % 1024, 0u);
  const ParseOutcome outcome = parse_fp_file(bytes);
  ASSERT_TRUE(std::holds_alternative<ParsedFile>(outcome));
  const ParsedFile& parsed = std::get<ParsedFile>(outcome);
  EXPECT_EQ(parsed.creator, layout.creator);
  EXPECT_FALSE(parsed.size_mismatch);
  ASSERT_EQ(parsed.tables.size(), 1u);
  EXPECT_EQ(parsed.tables.front(), expected_table(layout));
}

TableFileSpec many_records(std::size_t count, std::size_t threshold, std::uint64_t seed) {
  TableFileSpec layout;
  for (std::uint32_t f = 1; f <= 12; ++f) layout.fields.push_back({f, "F" + std::to_string(f), 1});
  for (std::uint32_t r = 0; r < count; ++r) {
    // Stepping by 97 spreads the rids. From r = 340 on, r * 97 passes 0x807F, so later rids need
    // the 4-byte push form.
    RecordSpec record{nth_pushable_id(r * 97), {}};
    for (std::uint32_t f = 1; f <= 12; ++f) {
      // For any r, at most three of f = 1..12 have (r + f) divisible by 5, so no record is left
      // without values.
      if ((r + f) % 5 == 0) continue;  // missing fields
      // Lengths run from 0 to 119. Empty values are never pieced, because length 0 does not exceed
      // any threshold.
      record.values.emplace_back(f, text_of((r * 31 + f * 17) % 120, r + f));
    }
    layout.records.push_back(std::move(record));
  }
  layout.piece_threshold = threshold;
  layout.shuffle_seed = seed;
  return layout;
}

INSTANTIATE_TEST_SUITE_P(
    Specs, RoundTripTest,
    testing::Values(
        RoundTripCase{"OneFieldOneRecord", {std::nullopt, {{1, "Name", 1}}, {{1, {{1, "Ann"}}}}}},
        RoundTripCase{"CreatorKindsAndEmptyTexts",
                      {"Pro 5.0",
                       {{1, "", 1}, {2, "Number", 2}, {5, "Odd", 9}},
                       {{7, {{2, ""}, {1, "x"}}}, {0, {{3, "no such field"}}}}}},
        RoundTripCase{"MacRomanAndNul",
                      {std::nullopt,
                       {{1, "Caf\x8E", 1}},
                       {{1, {{1, std::string("a\0b\xDB", 4)}}}}}},
        RoundTripCase{"FieldNumbersThatNeedPieces",
                      {std::nullopt,
                       {{1, "A", 1}, {252, "B", 1}, {255, "C", 1}, {300, "D", 1}, {0xC000, "E", 1}},
                       {{3, {{252, "p"}, {255, "12345"}, {300, "q"}, {0xC000, "r"}, {64, "s"}}}}}},
        RoundTripCase{"WideIds",
                      {std::nullopt,
                       {{1, "A", 1}, {0xFFFFFFFF, "W", 1}},
                       {{0xFFFFFFFF, {{1, "last"}, {0xFFFFFFFF, "wide field"}}}, {0x40BFFF, {{1, "x"}}}}}},
        RoundTripCase{"LongValuesSpanPayloads",
                      {std::nullopt,
                       {{1, "A", 1}, {2, "B", 1}},
                       {{1, {{1, text_of(5000, 1)}, {2, text_of(700, 2)}}}, {2, {{1, text_of(256, 3)}}}}}},
        RoundTripCase{"ManyRecordsInOrder", many_records(3000, 0, 0)},
        RoundTripCase{"ManyRecordsPiecedAndShuffled", many_records(3000, 40, 12345)},
        RoundTripCase{"EveryValueInPieces", many_records(500, 1, 99)}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Builds the same layout twice, in block order and shuffled, to show the chain order changes the
// bytes but not what the reader returns.
TEST(RoundTripTest, UndeclaredBlockCountAndShuffleChangeOnlyTheBytes) {
  TableFileSpec layout = many_records(400, 30, 0);
  const auto plain = build_table_file(layout);
  layout.shuffle_seed = 5;
  const auto shuffled = build_table_file(layout);
  EXPECT_NE(plain, shuffled);
  EXPECT_EQ(parse_fp_file(plain), parse_fp_file(shuffled));
  layout.declare_block_count = false;
  std::vector<std::uint8_t> undeclared = build_table_file(layout);
  // With declare_block_count false, nothing is written at 2054, so it reads 0.
  EXPECT_EQ(be32_at(undeclared, 2054), 0u);
  undeclared.push_back(0);  // no declared count: a longer file is no mismatch
  EXPECT_FALSE(std::get<ParsedFile>(parse_fp_file(undeclared)).size_mismatch);
}

TEST(TableSpecProblemTest, NamesWhatCannotBeReadBack) {
  const std::vector<FieldSpec> fields = {{1, "A", 1}, {3, "C", 1}};
  struct Case {
    TableFileSpec layout;
    bool problem;
  };
  // Only the first case and the last one, a non-empty value for field 300, are valid. Every other
  // case breaks one precondition from the header.
  const std::vector<Case> cases = {
      {{std::nullopt, fields, {{1, {{1, "x"}}}}}, false},
      {{std::nullopt, {{1, "A", 1}, {1, "B", 1}}, {}}, true},                // duplicate index
      {{std::nullopt, {{0x8080, "A", 1}}, {}}, true},                        // unpushable index
      {{std::nullopt, fields, {{0x9000, {{1, "x"}}}}}, true},                // unpushable rid
      {{std::nullopt, fields, {{1, {}}}}, true},                             // record without values
      {{std::nullopt, fields, {{1, {{4, "x"}}}}}, true},                     // above the largest index
      {{std::nullopt, fields, {{1, {{0, "x"}}}}}, true},                     // field number 0
      {{std::nullopt, fields, {{1, {{1, "x"}, {1, "y"}}}}}, true},           // a field twice
      {{std::nullopt, fields, {{1, {{1, "x"}}}, {1, {{3, "y"}}}}}, true},    // duplicate rid
      {{std::nullopt, {{300, "A", 1}}, {{1, {{300, ""}}}}}, true},           // empty pieced value
      {{std::nullopt, {{300, "A", 1}}, {{1, {{300, "x"}}}}}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(table_spec_problem(cases[i].layout).has_value(), cases[i].problem) << i;
  }
}

}  // namespace
}  // namespace quillory::fixture
