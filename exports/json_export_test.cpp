/*
 * Tests the JSON string escaping against a list of inputs, and the whole JSON export against exact
 * expected texts. The texts cover empty lists, tables without fields or records, unknown kinds,
 * and records whose values do not line up with the field definitions.
 */
#include "exports/json_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports/json_escape.h"
#include "exports/table_builder_test_util.h"

namespace quillory {
namespace {

using testing::make_table;

// Each case is checked twice: as a returned string, and appended after an "x" that must survive.
TEST(EscapeJsonString, EscapesExactlyTheListedCharacters) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"plain / text", "plain / text"},
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\t\n\r", "\\t\\n\\r"},
      {std::string_view("\0", 1), "\\u0000"},
      {"\x01", "\\u0001"},
      {"\x08\x0C", "\\u0008\\u000c"},
      {"\x1B", "\\u001b"},
      {"\x1F", "\\u001f"},
      {"\x7F", "\\u007f"},
      {"\xC2\x80", "\\u0080"},
      {"a\xC2\x85" "b", "a\\u0085b"},
      {"\xC2\x9F", "\\u009f"},
      {"\xC2\xA0\xC2\xBF", "\xC2\xA0\xC2\xBF"},  // U+00A0 and U+00BF stay raw
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\xE2\x80\xA8\xE2\x80\xA9"},  // U+2028, U+2029 raw
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"ends with lead \xC2", "ends with lead \xC2"},
      {"mixed \"a\"\\b\nc\x02", "mixed \\\"a\\\"\\\\b\\nc\\u0002"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_json_string(c.in), c.out) << c.in;
    std::string appended = "x";
    append_json_escaped(appended, c.in);
    EXPECT_EQ(appended.substr(0, 1), "x");
    EXPECT_EQ(appended.substr(1), c.out);
  }
}

// Collects pointers into the caller's vector, which must outlive the call.
std::string render(const std::vector<DbTable>& tables) {
  std::vector<const DbTable*> refs;
  for (const DbTable& table : tables) refs.push_back(&table);
  return render_tables_json(refs);
}

// The first record has a value only for field 1, so it prints only "A". The type bytes {0x00,
// 0x02} become "0002".
TEST(RenderTablesJson, WorkedExample) {
  const DbTable table = make_table(
      "Table", {{1, "A", kTextKind, {0x01, 0x01}}, {2, "B", kNumberKind, {0x00, 0x02}}},
      {{{1, "x"}}, {{1, "y"}, {2, "3"}}});
  EXPECT_EQ(render({table}),
            R"({
  "tables": [
    {
      "name": "Table",
      "field_count": 2,
      "record_count": 2,
      "fields": [
        {"index": 1, "name": "A", "type": "text", "type_record_hex": "0101"},
        {"index": 2, "name": "B", "type": "number", "type_record_hex": "0002"}
      ],
      "records": [
        {"A": "x"},
        {"A": "y", "B": "3"}
      ]
    }
  ]
}
)");
}

// With no tables, the array still opens and closes on separate lines, unlike the inner empty
// arrays, which print "[]".
TEST(RenderTablesJson, EmptyListIsFourLines) {
  EXPECT_EQ(render({}), "{\n  \"tables\": [\n  ]\n}\n");
}

// The record values under field 1 have no definition, so both records print "{}". Kinds 0 and 3
// print "unknown", and a backslash in a name is doubled.
TEST(RenderTablesJson, TwoTablesEmptyListsAndOddFields) {
  const DbTable records_only = make_table("No \\ fields", {}, {{{1, "lost"}}, {}});
  const DbTable fields_only =
      make_table("Kinds", {{3, "Zero", 0, {}}, {7, "Three", 3, {0x0A, 0xFF}}}, {});
  EXPECT_EQ(render({records_only, fields_only}),
            R"({
  "tables": [
    {
      "name": "No \\ fields",
      "field_count": 0,
      "record_count": 2,
      "fields": [],
      "records": [
        {},
        {}
      ]
    },
    {
      "name": "Kinds",
      "field_count": 2,
      "record_count": 0,
      "fields": [
        {"index": 3, "name": "Zero", "type": "unknown", "type_record_hex": ""},
        {"index": 7, "name": "Three", "type": "unknown", "type_record_hex": "0aff"}
      ],
      "records": []
    }
  ]
}
)");
}

// The indices 9, 2, 4, 5 do not ascend, so the lookup path runs and the pairs come out in
// definition order.
TEST(RenderTablesJson, RecordPairsFollowTheFieldDefinitions) {
  // Field order differs from index order; one name is used twice; a value
  // is stored empty; one value belongs to no field; values need escaping.
  const DbTable table = make_table(
      "T", {{9, "Last"}, {2, "Dup"}, {4, "Dup"}, {5, "Q\"name"}},
      {{{2, "line\nfeed \"q\""}, {3, "orphan"}, {4, ""}, {5, "\x01\xC3\xA9"}, {9, "n"}}});
  const std::string json = render({table});
  EXPECT_NE(json.find(
                "      \"records\": [\n"
                "        {\"Last\": \"n\", \"Dup\": \"line\\nfeed \\\"q\\\"\", \"Dup\": \"\", "
                "\"Q\\\"name\": \"\\u0001\xC3\xA9\"}\n"
                "      ]\n"),
            std::string::npos)
      << json;
  // The value under field 3 matches no definition and must not appear anywhere.
  EXPECT_EQ(json.find("orphan"), std::string::npos);
}

}  // namespace
}  // namespace quillory
