/*
 * These tests check CSV output three ways. Single rows from write_csv_row are compared with fixed
 * bytes. Whole tables built with make_table are rendered and compared as well. Finally, a table is
 * written to a file and read back by Python's csv module, which must recover every value exactly,
 * including embedded quotes, commas, line breaks and multibyte UTF-8.
 */
#include "exports/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports/table_builder_test_util.h"
#include "exports/test_tools.h"

namespace quillory {
namespace {

using testing::make_table;

// The label names the case in failure messages, and `expected` holds only the bytes appended after
// the prefix.
struct RowCase {
  const char* label;
  std::vector<std::string_view> fields;
  std::string expected;
};

TEST(WriteCsvRow, QuotesOnlyWhereNeeded) {
  const std::vector<RowCase> cases = {
      {"plain", {"a", "b"}, "a,b\r\n"},
      {"comma", {"x,y"}, "\"x,y\"\r\n"},
      {"quotes doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {"lone quote", {"\""}, "\"\"\"\"\r\n"},
      {"line feed kept raw", {"one\ntwo"}, "\"one\ntwo\"\r\n"},
      {"carriage return", {"one\rtwo"}, "\"one\rtwo\"\r\n"},
      {"no quoting for space, tab, semicolon", {" lead", "a\tb", "a;b", "trail "},
       " lead,a\tb,a;b,trail \r\n"},
      {"two empty fields", {"", ""}, ",\r\n"},
      {"empty in the middle", {"a", "", "c"}, "a,,c\r\n"},
      {"no fields", {}, "\r\n"},
      {"one empty field", {""}, "\r\n"},
      {"empty views without storage", {std::string_view(), std::string_view()}, ",\r\n"},
      {"non-ASCII", {"Caf\xC3\xA9", "\xE2\x80\x94"}, "Caf\xC3\xA9,\xE2\x80\x94\r\n"},
  };
  for (const RowCase& c : cases) {
    // The prefix proves that the row is appended rather than replacing the string's contents.
    std::string out = "kept";
    write_csv_row(out, c.fields);
    EXPECT_EQ(out, "kept" + c.expected) << c.label;
  }
}

TEST(RenderTableCsv, HeaderThenOneRowPerRecordWithGapsLeftEmpty) {
  // The fields are numbered 1, 2 and 5, and values are keyed by field number. The values numbered
  // 3 and 9 match no field, so that record becomes just the two separating commas.
  const DbTable table = make_table("T", {{1, "A"}, {2, "B"}, {5, "C, the third"}},
                                   {{{1, "x"}, {2, "y"}, {5, "z"}},
                                    {{1, "only first"}, {5, "last"}},
                                    {{2, "middle"}},
                                    {{3, "no field has number 3"}, {9, "nor 9"}},
                                    {{5, "q\"uote"}}});
  // The record holding only field 2 gets a comma on each side, and the one holding only field 5
  // gets two leading commas.
  EXPECT_EQ(render_table_csv(table),
            "A,B,\"C, the third\"\r\n"
            "x,y,z\r\n"
            "only first,,last\r\n"
            ",middle,\r\n"
            ",,\r\n"
            ",,\"q\"\"uote\"\r\n");
}

TEST(RenderTableCsv, FieldsOutOfIndexOrderStillMatchTheirValues) {
  // The column order follows the field list (7, then 2), and each value is matched by its number,
  // not its position.
  const DbTable table = make_table("T", {{7, "Seven"}, {2, "Two"}}, {{{2, "two"}, {7, "seven"}}});
  EXPECT_EQ(render_table_csv(table), "Seven,Two\r\nseven,two\r\n");
}

TEST(RenderTableCsv, TablesWithoutFieldsOrRecords) {
  EXPECT_EQ(render_table_csv(make_table("T", {}, {})), "\r\n");
  // With no fields, the header and each record are each a bare CR LF, so two records give three
  // line ends.
  EXPECT_EQ(render_table_csv(make_table("T", {}, {{{1, "lost"}}, {}})), "\r\n\r\n\r\n");
  EXPECT_EQ(render_table_csv(make_table("T", {{1, "A"}, {2, "B"}}, {})), "A,B\r\n");
}

// Python's csv module must read back every field exactly.
TEST(RenderTableCsv, PythonCsvReadsBackEveryValue) {
  const std::vector<std::vector<std::string>> rows = {
      {"Name", "Notes, more", "Say \"x\""},
      {"plain", "a,b", "\"quoted\""},
      {"multi\nline", "cr\rinside", "crlf\r\ninside"},
      {" spaced ", "\ttab", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
      {"", "", ""},
  };
  DbTable table;
  // The fields are numbered from 1 in column order.
  for (std::uint32_t i = 0; i < rows[0].size(); ++i) table.fields.push_back({rows[0][i], {}, i + 1, kTextKind});
  for (std::size_t r = 1; r < rows.size(); ++r) {
    table.records.start_record(static_cast<std::uint32_t>(r));
    for (std::uint32_t i = 0; i < rows[r].size(); ++i) table.records.add_value(i + 1, rows[r][i]);
  }

  // The expected rows travel as hex, so CR and LF inside values survive the line splitting. A "-"
  // marks an empty field, which the script turns back into an empty string.
  std::string expected_hex;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) expected_hex += ' ';
      for (const unsigned char byte : row[i]) {
        constexpr char kHex[] = "0123456789abcdef";
        expected_hex += kHex[byte >> 4];
        expected_hex += kHex[byte & 0xF];
      }
      if (row[i].empty()) expected_hex += '-';
    }
    expected_hex += '\n';
  }

  const testing::ScratchDir dir;
  const std::string csv_path = dir.write("table.csv", render_table_csv(table));
  const std::string expected_path = dir.write("expected.txt", expected_hex);
  // newline='' hands the reader raw CR and LF bytes, so that line breaks inside quoted fields stay
  // data.
  const auto result = testing::run_python(dir, R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    got = list(csv.reader(f))
want = [[bytes.fromhex(h).decode('utf-8') if h != '-' else '' for h in line.split(' ')]
        for line in open(sys.argv[2]).read().splitlines()]
if got != want:
    print('got ', got)
    print('want', want)
    sys.exit(1)
)", csv_path + " " + expected_path);
  // On a mismatch, the script prints both lists into the output shown here.
  EXPECT_EQ(result.exit_code, 0) << result.output;
}

}  // namespace
}  // namespace quillory
