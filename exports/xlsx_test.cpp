/*
 * Tests the XLSX writer by unpacking its archive with read_parts and comparing each entry byte for
 * byte with text rebuilt from copied fragments: the fixed heads, override and relationship lines,
 * and inline and number cells. Cases cover a worked example, skipped empty tables, cell kinds,
 * sheet names, column letters, wide tables, both ZIP limits, and a round trip through unzip,
 * Python's zipfile and openpyxl, which needs /usr/bin/python3 with openpyxl available.
 */
#include "exports/xlsx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "exports/table_builder_test_util.h"
#include "exports/test_tools.h"
#include "exports/xlsx_sheet.h"

namespace quillory {
namespace {

using testing::make_table;

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// These heads are copied rather than shared with the writer, so a change on either side shows as a
// mismatch.
const std::string kContentTypesHead =
    std::string(kDeclaration) +
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>\n";

const std::string kPackageRelationships =
    std::string(kDeclaration) +
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>\n"
    "</Relationships>";

const std::string kWorkbookHead =
    std::string(kDeclaration) +
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
    "<sheets>\n";

const std::string kWorkbookRelationshipsHead =
    std::string(kDeclaration) +
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n";

const std::string kSheetHead =
    std::string(kDeclaration) +
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
    "<sheetData>\n";

std::string content_types_override(int j) {
  return std::string("<Override PartName=\"/xl/worksheets/sheet") + std::to_string(j) +
         ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>\n";
}

std::string workbook_relationship(int j) {
  return std::string("<Relationship Id=\"rId") + std::to_string(j) +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" +
         std::to_string(j) + ".xml\"/>\n";
}

// text goes in as given, so callers pass it already escaped, as in a&lt;b&gt;&amp;c.
std::string inline_cell(std::string_view ref, std::string_view text) {
  return std::string("<c r=\"") + std::string(ref) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
         std::string(text) + "</t></is></c>";
}

std::string number_cell(std::string_view ref, std::string_view digits) {
  return std::string("<c r=\"") + std::string(ref) + "\"><v>" + std::string(digits) + "</v></c>";
}

struct Part {
  std::string name;
  std::string data;
};

// Reads the entries of a stored archive through its central directory.
std::vector<Part> read_parts(const std::string& archive) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(archive[at]) |
                                    static_cast<unsigned char>(archive[at + 1]) << 8);
  };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::vector<Part> parts;
  // Takes the end-of-central-directory record as the last 22 bytes, which holds while the archive
  // has no comment; the entry count is at +10 and the directory offset at +16.
  const std::size_t end = archive.size() - 22;
  std::size_t at = u32(end + 16);
  for (std::size_t i = 0; i < u16(end + 10); ++i) {
    // Central header: compressed size at +20, name length at +28, local header offset at +42, name
    // from +46; for stored entries the compressed size is the data size.
    const std::size_t name_length = u16(at + 28);
    const std::size_t size = u32(at + 20);
    const std::size_t local = u32(at + 42);
    parts.push_back({archive.substr(at + 46, name_length),
                     archive.substr(local + 30 + u16(local + 26), size)});
    at += 46 + name_length;
  }
  return parts;
}

std::vector<const DbTable*> refs(const std::vector<DbTable>& tables) {
  std::vector<const DbTable*> out;
  for (const DbTable& table : tables) out.push_back(&table);
  return out;
}

std::vector<Part> workbook_parts(const std::vector<DbTable>& tables) {
  const auto result = write_xlsx(refs(tables));
  // Reports the failure and returns no parts, so the caller's size assertion stops the test.
  if (!result || !*result) {
    ADD_FAILURE() << "no workbook: " << (result ? "none" : result.error());
    return {};
  }
  return read_parts(**result);
}

// Pins the lengths of the copied heads, so an accidental edit to one of them shows here as well as
// in the comparisons.
TEST(WriteXlsx, FixedHeadsHaveTheirKnownSizes) {
  EXPECT_EQ(kContentTypesHead.size(), 418u);
  EXPECT_EQ(kPackageRelationships.size(), 298u);
  EXPECT_EQ(kWorkbookHead.size(), 220u);
  EXPECT_EQ(kWorkbookRelationshipsHead.size(), 141u);
  EXPECT_EQ(kSheetHead.size(), 146u);
}

TEST(WriteXlsx, WorkedExampleEveryPartByteForByte) {
  // Row 2 holds x and 2.50, which comes out as the number 2.5; the second record has only field 2,
  // so row 3 has B3 alone, and abc, not being a number, stays text.
  const DbTable table = make_table("Table", {{1, "A", kTextKind}, {2, "B", kNumberKind}},
                                   {{{1, "x"}, {2, "2.50"}}, {{2, "abc"}}});
  const std::vector<Part> parts = workbook_parts({table});
  ASSERT_EQ(parts.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"[Content_Types].xml", kContentTypesHead + content_types_override(1) + "</Types>"},
      {"_rels/.rels", kPackageRelationships},
      {"xl/workbook.xml",
       kWorkbookHead + "<sheet name=\"Table\" sheetId=\"1\" r:id=\"rId1\"/>\n</sheets>\n</workbook>"},
      {"xl/_rels/workbook.xml.rels",
       kWorkbookRelationshipsHead + workbook_relationship(1) + "</Relationships>"},
      {"xl/worksheets/sheet1.xml",
       kSheetHead + "<row r=\"1\">" + inline_cell("A1", "A") + inline_cell("B1", "B") +
           "</row>\n<row r=\"2\">" + inline_cell("A2", "x") + number_cell("B2", "2.5") +
           "</row>\n<row r=\"3\">" + inline_cell("B3", "abc") +
           "</row>\n</sheetData>\n</worksheet>"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parts[i].name, expected[i].first);
    EXPECT_EQ(parts[i].data, expected[i].second) << expected[i].first;
  }
}

TEST(WriteXlsx, NothingToWriteGivesNone) {
  // Both an empty list and two tables without fields or records give success with no archive.
  for (const std::vector<DbTable>& tables :
       {std::vector<DbTable>{}, std::vector<DbTable>{make_table("A", {}, {}), make_table("B", {}, {})}}) {
    const auto result = write_xlsx(refs(tables));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
  }
}

TEST(WriteXlsx, EmptyTablesAreSkippedAndTheRestNumberedInOrder) {
  // Empty is dropped, so Third becomes sheet 2. Third has no fields, so its value for field 4 has
  // no column, and its header row and two records give three empty rows.
  const std::vector<DbTable> tables = {make_table("First", {{1, "F"}}, {}),
                                       make_table("Empty", {}, {}),
                                       make_table("Third", {}, {{{4, "lost"}}, {}})};
  const std::vector<Part> parts = workbook_parts(tables);
  ASSERT_EQ(parts.size(), 6u);
  EXPECT_EQ(parts[0].data, kContentTypesHead + content_types_override(1) +
                               content_types_override(2) + "</Types>");
  EXPECT_EQ(parts[2].data, kWorkbookHead +
                               "<sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/>\n"
                               "<sheet name=\"Third\" sheetId=\"2\" r:id=\"rId2\"/>\n"
                               "</sheets>\n</workbook>");
  EXPECT_EQ(parts[3].data, kWorkbookRelationshipsHead + workbook_relationship(1) +
                               workbook_relationship(2) + "</Relationships>");
  EXPECT_EQ(parts[4].name, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(parts[4].data, kSheetHead + "<row r=\"1\">" + inline_cell("A1", "F") +
                               "</row>\n</sheetData>\n</worksheet>");
  EXPECT_EQ(parts[5].name, "xl/worksheets/sheet2.xml");
  EXPECT_EQ(parts[5].data, kSheetHead +
                               "<row r=\"1\"></row>\n<row r=\"2\"></row>\n<row r=\"3\"></row>\n"
                               "</sheetData>\n</worksheet>");
}

TEST(WriteXlsx, CellsFollowTheFieldKindsAndKeepTextAsStored) {
  // " 42 " in a number field becomes 42 while "   " stays text; an empty value gets no cell; a
  // field of kind 0 is treated as text; control characters are dropped from names and values but
  // tab and line feed are kept; 1e400 is not finite and stays text; -0 keeps its sign; the empty
  // record gives an empty row 6.
  const DbTable table = make_table(
      "T",
      {{1, "Num", kNumberKind}, {2, "Text", kTextKind}, {3, "Other", 0},
       {4, "Ctl\x01\tname", kNumberKind}},
      {
          {{1, " 42 "}, {2, "007"}, {3, "5"}, {4, "1e400"}},
          {{1, "   "}, {2, "  padded  "}, {4, "a<b>&c"}},
          {{1, ""}, {2, "bell\x07tab\tlf\n"}},
          {{1, "-0"}, {3, "x"}},
          {},
      });
  const std::vector<Part> parts = workbook_parts({table});
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[4].data,
            kSheetHead + "<row r=\"1\">" + inline_cell("A1", "Num") + inline_cell("B1", "Text") +
                inline_cell("C1", "Other") + inline_cell("D1", "Ctl\tname") + "</row>\n" +
                "<row r=\"2\">" + number_cell("A2", "42") + inline_cell("B2", "007") +
                inline_cell("C2", "5") + inline_cell("D2", "1e400") + "</row>\n" +
                "<row r=\"3\">" + inline_cell("A3", "   ") + inline_cell("B3", "  padded  ") +
                inline_cell("D3", "a&lt;b&gt;&amp;c") + "</row>\n" +
                "<row r=\"4\">" + inline_cell("B4", "belltab\tlf\n") + "</row>\n" +
                "<row r=\"5\">" + number_cell("A5", "-0") + inline_cell("C5", "x") + "</row>\n" +
                "<row r=\"6\"></row>\n" + "</sheetData>\n</worksheet>");
}

TEST(WriteXlsx, SheetNames) {
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  const std::string e_acute = "\xC3\xA9";
  std::string e_acute_40, e_acute_31;
  for (int i = 0; i < 40; ++i) e_acute_40 += e_acute;
  for (int i = 0; i < 31; ++i) e_acute_31 += e_acute;
  const struct {
    std::string table_name;
    std::string sheet_name;
  } cases[] = {
      {"Plain", "Plain"},
      {forty, forty.substr(0, 31)},
      {e_acute_40, e_acute_31},  // characters, not bytes
      {"a/b:c?", "a_b_c_"},
      {"*[x]\\", "__x__"},
      {"    ", "Sheet1"},
      {"", "Sheet1"},
      {"\xC2\xA0\xE3\x80\x80", "Sheet1"},
      {"  spaced  ", "spaced"},
      {std::string("abc") + std::string(28, ' ') + "def", "abc"},  // cut first, then trimmed
      {"Say \"hi\" & <go>", "Say &quot;hi&quot; &amp; &lt;go&gt;"},
      {"bell\x07name", "bellname"},
  };
  // Each table has one field, so none is dropped and each becomes sheet 1; the cases show the cut
  // by characters, the replaced characters, trimming of Unicode spaces, the Sheet1 fallback,
  // escaping inside the attribute and the dropping of control characters.
  for (const auto& c : cases) {
    const std::vector<Part> parts = workbook_parts({make_table(c.table_name, {{1, "F"}}, {})});
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[2].data, kWorkbookHead + "<sheet name=\"" + c.sheet_name +
                                 "\" sheetId=\"1\" r:id=\"rId1\"/>\n</sheets>\n</workbook>")
        << c.table_name;
  }
}

TEST(WriteXlsx, SameNamesAndDefaultNamesUseTheSheetNumber) {
  // Equal names are kept as they are, and the fallback name uses the sheet's own number, here
  // Sheet3.
  const std::vector<Part> parts = workbook_parts({make_table("Same", {{1, "F"}}, {}),
                                                  make_table("Same", {{1, "F"}}, {}),
                                                  make_table(" ", {{1, "F"}}, {})});
  ASSERT_EQ(parts.size(), 7u);
  EXPECT_EQ(parts[2].data, kWorkbookHead +
                               "<sheet name=\"Same\" sheetId=\"1\" r:id=\"rId1\"/>\n"
                               "<sheet name=\"Same\" sheetId=\"2\" r:id=\"rId2\"/>\n"
                               "<sheet name=\"Sheet3\" sheetId=\"3\" r:id=\"rId3\"/>\n"
                               "</sheets>\n</workbook>");
}

TEST(SanitizeSheetName, KeepsThirtyOneCharactersAndReplacesTheSeven) {
  EXPECT_EQ(sanitize_sheet_name("a*b/c:d?e[f\\g]h"), "a_b_c_d_e_f_g_h");
  // With 31 'x' the four-byte character's lead byte starts the 32nd character and it is cut whole;
  // with 30 'x' it is the 31st and all four bytes stay, while the 'y' after it goes.
  EXPECT_EQ(sanitize_sheet_name(std::string(31, 'x') + "\xF0\x9F\x98\x80"), std::string(31, 'x'));
  EXPECT_EQ(sanitize_sheet_name(std::string(30, 'x') + "\xF0\x9F\x98\x80" "y"),
            std::string(30, 'x') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(sanitize_sheet_name("  lead"), "  lead");  // trimming is the caller's step
}

TEST(ColumnLetters, BijectiveBase26) {
  // Covers each step from one letter to two, two to three and three to four.
  const std::pair<std::size_t, std::string_view> cases[] = {
      {1, "A"},    {2, "B"},     {26, "Z"},    {27, "AA"},   {52, "AZ"},     {53, "BA"},
      {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}, {16385, "XFE"}, {18278, "ZZZ"}, {18279, "AAAA"}};
  for (const auto& [position, letters] : cases) EXPECT_EQ(column_letters(position), letters);
}

TEST(WriteXlsx, WideTablesKeepCellsUnderTheirHeaders) {
  std::vector<testing::FieldSpec> fields;
  // Field indexes run 2, 4, 6, ..., so index 54 is the 27th field, column AA, and 32780 is the
  // 16390th, column XFJ: cells must follow the field's position, not its index.
  for (std::uint32_t i = 1; i <= 16390; ++i) fields.push_back({i * 2, std::string("f") + std::to_string(i)});
  const DbTable table = make_table("Wide", fields, {{{54, "under AA"}, {32780, "under XFJ"}}});
  const std::vector<Part> parts = workbook_parts({table});
  ASSERT_EQ(parts.size(), 5u);
  const std::string& sheet = parts[4].data;
  EXPECT_NE(sheet.find(inline_cell("AA1", "f27")), std::string::npos);
  // The last header cell must close the row, so no column past XFJ is written.
  EXPECT_NE(sheet.find(inline_cell("XFJ1", "f16390") + "</row>"), std::string::npos);
  EXPECT_NE(sheet.find(std::string("<row r=\"2\">") + inline_cell("AA2", "under AA") +
                       inline_cell("XFJ2", "under XFJ") + "</row>"),
            std::string::npos);
}

TEST(WriteXlsx, RefusesAWorkbookPastTheSizeLimit) {
  const DbTable table = make_table("T", {{1, "A"}}, {{{1, std::string(5000, 'v')}}});
  const std::vector<const DbTable*> tables = {&table};
  // With the limit lowered to 4000 a 5000-byte value cannot fit, yet the message still names the 4
  // GiB limit; 8000 leaves room for it.
  const auto refused = write_xlsx(tables, 4000);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "the workbook is too large for a ZIP archive (4 GiB limit)");
  const auto fits = write_xlsx(tables, 8000);
  ASSERT_TRUE(fits.has_value());
  EXPECT_TRUE(fits->has_value());
}

TEST(WriteXlsx, RefusesMoreSheetsThanAnArchiveHasEntries) {
  // 65532 tables, each with a field so none is dropped, one more than the 65,531 sheets the
  // message names.
  const std::vector<DbTable> tables(65532, make_table("T", {{1, "A"}}, {}));
  const auto refused = write_xlsx(refs(tables));
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("too many sheets"), std::string::npos) << refused.error();
}

// An independent reader must see the same sheets, cell types and values.
TEST(WriteXlsx, OpenpyxlAndZipToolsReadTheWorkbook) {
  const std::vector<DbTable> tables = {
      make_table("People / \"Staff\"",
                 {{1, "Name", kTextKind}, {2, "Age", kNumberKind}, {3, "Note", kTextKind}},
                 {{{1, "Ann"}, {2, "42"}, {3, " lead & trail "}},
                  {{1, "Bob\x01"}, {2, "n/a"}},
                  {{2, "1e-7"}, {3, "tab\there"}},
                  {{1, "Caf\xC3\xA9 \xE2\x80\x94"}, {2, "-2.50"}}}),
      make_table("Empty", {}, {}),
      make_table("   ", {{5, "Only"}}, {{{5, "v"}}}),
  };
  const auto workbook = write_xlsx(refs(tables));
  ASSERT_TRUE(workbook.has_value() && workbook->has_value());
  const testing::ScratchDir dir;
  const std::string path = dir.write("book.xlsx", **workbook);

  // unzip -t tests each entry of the archive, and a non-zero exit fails the test with its output.
  const auto unzip = testing::run_command("unzip -t " + path);
  EXPECT_EQ(unzip.exit_code, 0) << unzip.output;

  // The script expects the slash replaced and the quotes kept in the first sheet's name, Empty
  // dropped so the all-space table becomes Sheet2, Age as numbers where they parse and n/a as
  // text, the control byte gone from Bob, and missing cells read as None.
  const auto python = testing::run_python(dir, R"(
import sys, zipfile, openpyxl
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
book = openpyxl.load_workbook(sys.argv[1])
assert book.sheetnames == ['People _ "Staff"', 'Sheet2'], book.sheetnames
rows = [[(c.value, c.data_type) for c in row] for row in book['People _ "Staff"'].iter_rows()]
want = [
    [('Name', 's'), ('Age', 's'), ('Note', 's')],
    [('Ann', 's'), (42, 'n'), (' lead & trail ', 's')],
    [('Bob', 's'), ('n/a', 's'), (None, 'n')],
    [(None, 'n'), (1e-07, 'n'), ('tab\there', 's')],
    [('Caf\u00e9 \u2014', 's'), (-2.5, 'n'), (None, 'n')],
]
assert rows == want, rows
rows = [[c.value for c in row] for row in book['Sheet2'].iter_rows()]
assert rows == [['Only'], ['v']], rows
)", path);
  EXPECT_EQ(python.exit_code, 0) << python.output;
}

}  // namespace
}  // namespace quillory
