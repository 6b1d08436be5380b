// Field definitions, records and the table, read through parse_fp_file from
// files described payload by payload.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "reader/fp_reader.h"
#include "reader/test_support.h"
#include "tools/fixture_builder.h"

namespace quillory {
namespace {

using fixture::Block;
using fixture::FileBuilder;
using fixture::PayloadBuilder;
using test::definition;
using test::file_of;

// "index:name/typehex/kind;" per field.
std::string fields_text(const DbTable& table) {
  // Each type byte becomes two lowercase hex digits, so a type holding NUL still compares as plain
  // text, and an empty type record prints as "//".
  std::string out;
  for (const DbField& field : table.fields) {
    out += std::to_string(field.index) + ":" + field.name + "/";
    for (const std::uint8_t b : field.type_record) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02x", b);
      out += buf;
    }
    out += "/" + std::to_string(field.kind) + ";";
  }
  return out;
}

// "rid{field=text,...}" per record.
std::string records_text(const DbTable& table) {
  // Records and values print in the order the table holds them, so the expected strings also check
  // ascending record id and field order.
  std::string out;
  for (const DbRecord record : table.records) {
    out += std::to_string(record.rid) + "{";
    bool first = true;
    for (const RecordValue value : record.values) {
      out += (first ? "" : ",") + std::to_string(value.field) + "=" + std::string(value.text);
      first = false;
    }
    out += "}";
  }
  return out;
}

// Opens path [5, rid], where a record's short values lie.
PayloadBuilder record(std::uint32_t rid) {
  PayloadBuilder p;
  p.push(5).push(rid);
  return p;
}

// Opens path [5, rid, field], where the pieces of one value lie.
PayloadBuilder pieces(std::uint32_t rid, std::uint32_t field) {
  PayloadBuilder p;
  p.push(5).push(rid).push(field);
  return p;
}

// The file is built only when the case runs; fields and records hold the expected fields_text and
// records_text.
struct TableCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> file;
  const char* fields;
  const char* records;
  friend std::ostream& operator<<(std::ostream& os, const TableCase& c) { return os << c.name; }
};

class TableBuildTest : public testing::TestWithParam<TableCase> {};

TEST_P(TableBuildTest, ReadsFieldsAndRecords) {
  const DbTable table = test::table_of(parse_fp_file(GetParam().file()));
  EXPECT_EQ(fields_text(table), GetParam().fields);
  EXPECT_EQ(records_text(table), GetParam().records);
}

// One NUL byte; a string_view made from "\0" alone would be empty.
const std::string_view kNul("\0", 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, TableBuildTest,
    testing::Values(
        TableCase{"DefinitionGivesNameTypeAndKind",
                  [] { return file_of({definition(7, "Name", std::string_view("\0\2", 2))}); },
                  "7:Name/0002/2;", ""},
        TableCase{"KindOfShortAndMissingTypeRecords",
                  [] {
                    // Path [3, 5, 3] with a name (key 1) and no type (key 2) still defines field
                    // 3, listed with an empty type and kind 0.
                    PayloadBuilder none;
                    none.push(3).push(5).push(3).value(1, "C");
                    return file_of({definition(1, "A", "\1"), definition(2, "B", ""), none});
                  },
                  "1:A/01/1;2:B//0;3:C//0;", ""},
        TableCase{"LaterNameAndTypeWinAcrossPayloads",
                  [] {
                    // Both payloads define field 1; the second one's name and type replace the
                    // first's, and the kind follows the new type.
                    return file_of({definition(1, "Old", std::string_view("\0\1", 2)),
                                    definition(1, "New", std::string_view("\7\2\3", 3))});
                  },
                  "1:New/070203/2;", ""},
        TableCase{"DefinitionWithoutNameIsNoField",
                  [] {
                    // A type (key 2) and key 3 but no name (key 1): field 4 is not listed.
                    PayloadBuilder p;
                    p.push(3).push(5).push(4).value(2, "\1").value(3, "x");
                    return file_of({p, definition(1, "A")});
                  },
                  "1:A/0001/1;", ""},
        TableCase{"EmptyAndNulNamesStay",
                  [] {
                    PayloadBuilder p;
                    // A name of two NUL bytes reads as an empty name, and so does definition(1,
                    // ""); both fields are still listed.
                    p.push(3).push(5).push(2).value(1, std::string_view("\0\0", 2));
                    return file_of({definition(1, ""), p});
                  },
                  "1:/0001/1;2://0;", ""},
        TableCase{"OtherKeysBeforeTheNameDoNotHideIt",
                  [] {
                    PayloadBuilder p;
                    // Keys 3 and 0 before the name do not hide it; field 7 is listed with no type,
                    // so kind 0.
                    p.push(3).push(5).push(7).value(3, "z").value(0, "y").value(1, "Name");
                    return file_of({p});
                  },
                  "7:Name//0;", ""},
        TableCase{"ShortKeysUpToTheLargestFieldId",
                  [] {
                    PayloadBuilder r = record(9);
                    // Fields 1 and 3 are defined, so the largest id is 3: keys 1 to 3 are kept,
                    // key 2 included though no field 2 is defined, while keys 0 and 4 are dropped.
                    r.value(0, "k0").value(1, "k1").value(2, "k2").value(3, "k3").value(4, "k4");
                    return file_of({definition(1, "A"), definition(3, "C"), r});
                  },
                  "1:A/0001/1;3:C/0001/1;", "9{1=k1,2=k2,3=k3}"},
        TableCase{"Key252IsNeverAShortValue",
                  [] {
                    PayloadBuilder r = record(9);
                    // With largest id 255, every key from 250 to 255 is a short value except 252.
                    for (int k = 250; k <= 255; ++k) {
                      r.value(static_cast<std::uint8_t>(k), std::to_string(k));
                    }
                    return file_of({definition(255, "Z"), r});
                  },
                  "255:Z/0001/1;", "9{250=250,251=251,253=253,254=254,255=255}"},
        TableCase{"EightByteFormSwallowsKey255WithFiveBytes",
                  [] {
                    PayloadBuilder r = record(9);
                    // The last value under key 255 wins as for any short key, and the value under
                    // key 1 between the two still reads in full.
                    r.value(255, "12345").value(1, "after").value(255, "1234");
                    return file_of({definition(255, "Z"), r});
                  },
                  "255:Z/0001/1;", "9{1=after,255=1234}"},
        TableCase{"LastShortValueWinsAndEmptyTextIsStored",
                  [] {
                    PayloadBuilder r = record(9);
                    // The later "second" replaces "first"; the later empty text replaces "x" and
                    // still prints as "2=". Key 1 is kept because the largest id is 2.
                    r.value(1, "first").value(2, "x").value(1, "second").value(2, "");
                    return file_of({definition(2, "B"), r});
                  },
                  "2:B/0001/1;", "9{1=second,2=}"},
        TableCase{"PiecesJoinAndReplaceTheShortValue",
                  [] {
                    PayloadBuilder r = record(9);
                    // The pieces payload comes before the short value in the list, and the joined
                    // "Long text" still replaces "ab".
                    r.value(1, "ab");
                    PayloadBuilder p = pieces(9, 1);
                    p.value(1, "Long ").value(2, "text");
                    return file_of({definition(1, "A"), p, r});
                  },
                  "1:A/0001/1;", "9{1=Long text}"},
        TableCase{"PieceKeysAre252AndAboveTheLargestIdButNotZero",
                  [] {
                    PayloadBuilder p = pieces(9, 2);
                    // Under [5, 9, 2] every nonzero key is a piece, 252 and keys above the largest
                    // id 2 included, and long_value joins like the rest; key 0 is dropped, giving
                    // "abcd".
                    p.value(0, "no").value(252, "a").value(200, "b").long_value(64, "c").value(1, "d");
                    return file_of({definition(2, "B"), p});
                  },
                  "2:B/0001/1;", "9{2=abcd}"},
        TableCase{"OnlyKeyZeroPiecesStoreNothing",
                  [] {
                    PayloadBuilder p = pieces(9, 1);
                    // Only key-0 pieces, so no value is stored and record 9 does not exist at all.
                    p.value(0, "x").value(0, "y");
                    return file_of({definition(1, "A"), p});
                  },
                  "1:A/0001/1;", ""},
        TableCase{"EmptyPiecesStoreNothingButNulPiecesStoreEmptyText",
                  [] {
                    // Empty pieces have size 0 and are skipped, so field 1 keeps "short1"; NUL
                    // pieces have size 1, so they replace "short2", and their NUL bytes drop out
                    // of the text, leaving "2=".
                    PayloadBuilder r = record(9);
                    r.value(1, "short1").value(2, "short2");
                    PayloadBuilder empty = pieces(9, 1);
                    empty.value(1, "").value(2, "");
                    PayloadBuilder nul = pieces(9, 2);
                    nul.value(1, kNul).value(1, kNul);
                    return file_of({definition(2, "B"), r, empty, nul});
                  },
                  "2:B/0001/1;", "9{1=short1,2=}"},
        TableCase{"PiecesOutsideOneToTheLargestIdAreIgnored",
                  [] {
                    // Fields 0 and 3 lie outside 1 to 2, so record 9 stores nothing and does not
                    // appear; record 10's field 2 is kept.
                    PayloadBuilder zero = pieces(9, 0);
                    zero.value(1, "zero");
                    PayloadBuilder above = pieces(9, 3);
                    above.value(1, "above");
                    PayloadBuilder inside = pieces(10, 2);
                    inside.value(1, "in");
                    return file_of({definition(2, "B"), zero, above, inside});
                  },
                  "2:B/0001/1;", "10{2=in}"},
        TableCase{"ValuesNeedAFieldDefinition",
                  [] {
                    PayloadBuilder only_field_zero;
                    // A named definition of field 0 is listed, but with 0 as the largest id no
                    // record value passes, so no record is built.
                    only_field_zero.push(3).push(5).push(0).value(1, "Zero");
                    PayloadBuilder r = record(9);
                    r.value(1, "x");
                    return file_of({only_field_zero, r});
                  },
                  "0:Zero//0;", ""},
        TableCase{"OtherPathsAreIgnored",
                  [] {
                    PayloadBuilder p;
                    // Values are read only under [3, 5, id] and under [5, r] or [5, r, f]; every
                    // value here lies on another path: [], [5], [5, 9, 1, 4], [4, 9], [3, 5] or
                    // [3, 5, 1, 2].
                    p.value(1, "empty path").push(5).value(1, "[5]").push(9).push(1).push(4)
                        .value(1, "[5,9,1,4]").pop().pop().pop().pop().push(4).push(9).value(1, "[4,9]")
                        .pop().pop().push(3).push(5).value(1, "[3,5]").push(1).push(2).value(1, "deep");
                    return file_of({definition(1, "A"), p});
                  },
                  "1:A/0001/1;", ""},
        TableCase{"PathsStartEmptyInEveryPayload",
                  [] {
                    // The first payload ends with [5, 9] open; the next payload does not inherit
                    // that path, so "orphan" is not stored.
                    PayloadBuilder opens;
                    opens.push(5).push(9);
                    PayloadBuilder value;
                    value.value(1, "orphan");
                    return file_of({definition(1, "A"), opens, value});
                  },
                  "1:A/0001/1;", ""},
        TableCase{"PopOnAnEmptyPathDoesNothing",
                  [] {
                    PayloadBuilder p;
                    // Pops on an empty path leave it empty, so the following pushes still form [5,
                    // 9] and "a" is stored.
                    p.pop().pop().push(5).push(9).value(1, "a");
                    return file_of({definition(1, "A"), p});
                  },
                  "1:A/0001/1;", "9{1=a}"},
        TableCase{"ValueAfterReturningToAPathLaterInThePayloadWins",
                  [] {
                    PayloadBuilder r = record(9);
                    // After a piece under [5, 9, 7] and a pop back to [5, 9], "b" replaces "a"
                    // under key 1; the piece becomes field 7, which is within the largest id 7.
                    r.value(1, "a").push(7).value(1, "piece").pop().value(1, "b");
                    return file_of({definition(7, "G"), r});
                  },
                  "7:G/0001/1;", "9{1=b,7=piece}"},
        TableCase{"RecordsInAscendingIdWithWideIds",
                  [] {
                    // The wide definition lists as field 4294967295, the largest id, so fields 1,
                    // 2, 3 and 4243455 all pass the range check; records then come out by
                    // ascending id: 0, 0x8000 = 32768, 0x40BFFF = 4243455, 4294967295.
                    PayloadBuilder wide;
                    wide.push(5).push_wide().value(1, "wide");
                    PayloadBuilder wide_field;
                    wide_field.push(3).push(5).push_wide(9).value(1, "W");
                    PayloadBuilder high = pieces(0x40BFFF, 0x40BFFF);
                    high.value(1, "high");
                    return file_of({wide, high, record(0).value(2, "zero"), wide_field,
                                    record(0x8000).value(3, "mid")});
                  },
                  "4294967295:W//0;", "0{2=zero}32768{3=mid}4243455{4243455=high}4294967295{1=wide}"},
        TableCase{"MacRomanTextsDropNul",
                  [] {
                    PayloadBuilder r = record(9);
                    // Text is read as Mac Roman: the NUL in "A\0B" is dropped, giving "AB"; bytes
                    // 0x8E and 0xDB become é and €, and the name byte 0x80 becomes Ä.
                    r.value(1, std::string_view("A\0B", 3)).value(2, "\x8E\xDB");
                    return file_of({definition(2, "\x80"), r});
                  },
                  "2:\u00C4/0001/1;", "9{1=AB,2=\u00E9\u20AC}"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Filing order is reading order: the chain's order, then the sweep's, not
// block order.
TEST(TableBuildTest, LaterInReadingOrderWinsAndJoinsLast) {
  // Each payload stores a label under key 1 and a piece of field 2, so the last label read wins
  // and the pieces join in reading order.
  auto payload = [](std::string_view label, std::string_view piece) {
    PayloadBuilder p = record(9);
    p.value(1, label).push(2).value(1, piece);
    return p;
  };
  // Chain 3 -> 5 -> 4, then the sweep takes 6 and 7.
  PayloadBuilder swept;
  swept.push(5).push(9).value(3, "swept");
  const auto bytes = FileBuilder()
                         .place(3, Block(payload("block3", "3")).with_link(4))
                         .place(5, Block(payload("block5", "5")).with_link(3))
                         .place(4, Block(payload("block4", "4")).with_link(0))
                         .place(6, Block(definition(3, "C")))
                         .place(7, Block(swept))
                         .build();
  const DbTable table = test::table_of(parse_fp_file(bytes));
  // Block 4 is read last in the chain, so its label wins; the pieces join as 3, 5, 4 into "354";
  // the swept block 7 adds key 3, kept because block 6 defines field 3, the largest id.
  EXPECT_EQ(records_text(table), "9{1=block4,2=354,3=swept}");
}

TEST(TableBuildTest, TableNameAndOutcome) {
  // The header's creator text is reported and also names the table, "Table (Tools)"; without a
  // creator the name is just "Table".
  const auto with_creator = FileBuilder().creator("Tools").append(Block(definition(1, "A"))).build();
  const ParseOutcome parsed = parse_fp_file(with_creator);
  ASSERT_TRUE(std::holds_alternative<ParsedFile>(parsed));
  EXPECT_EQ(std::get<ParsedFile>(parsed).creator, "Tools");
  EXPECT_EQ(std::get<ParsedFile>(parsed).tables.front().name, "Table (Tools)");
  EXPECT_EQ(test::table_of(parse_fp_file(file_of({definition(1, "A")}))).name, "Table");

  // Values without a named definition: nothing readable, with the creator.
  const auto values_only =
      FileBuilder().creator("Pro 5.0").append(Block(record(9).value(1, "x"))).build();
  // A record value with no named definition yields NothingReadable, which still carries the
  // creator.
  const ParseOutcome unreadable = parse_fp_file(values_only);
  ASSERT_TRUE(test::is_nothing_readable(unreadable));
  EXPECT_EQ(std::get<NothingReadable>(std::get<ParseRejection>(unreadable)).creator, "Pro 5.0");
}

TEST(TableBuildTest, SizeMismatchFollowsTheDeclaredCount) {
  // The builder's default declared count matches the built length; three trailing bytes break
  // that, while a declared count of 0 turns the check off.
  const std::vector<std::uint8_t> exact = FileBuilder().append(Block(definition(1, "A"))).build();
  EXPECT_FALSE(std::get<ParsedFile>(parse_fp_file(exact)).size_mismatch);
  const auto longer = FileBuilder().append(Block(definition(1, "A"))).trailing({1, 2, 3}).build();
  EXPECT_TRUE(std::get<ParsedFile>(parse_fp_file(longer)).size_mismatch);
  const auto undeclared = FileBuilder().declared_block_count(0).append(Block(definition(1, "A")))
                              .trailing({1, 2, 3}).build();
  EXPECT_FALSE(std::get<ParsedFile>(parse_fp_file(undeclared)).size_mismatch);
}

}  // namespace
}  // namespace quillory
