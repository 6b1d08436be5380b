/*
 * Checks render_schema_txt byte for byte against expected texts built from copies of its fixed
 * paragraphs. The cases cover one table, two tables with an unknown kind, a table with no fields,
 * names that need no escaping, and an empty list.
 */
#include "exports/schema_txt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports/table_builder_test_util.h"

namespace quillory {
namespace {

using testing::make_table;

// The copies spell non-ASCII characters as byte escapes, so the comparison is over exact bytes,
// not over how the compiler encodes a character name.
const std::string kTitle =
    "Quillory \xE2\x80\x94 recovered database schema\n"
    "====================================\n"
    "\n";

const std::string kSeveralTables =
    "  Each table above is listed with its own field schema. This release\n"
    "recovers the tables and their fields/records; the relationship graph\n"
    "(which fields link which tables) is NOT yet decoded and is not\n"
    "claimed here \xE2\x80\x94 treat the tables as independent until you match keys\n"
    "yourself.\n";

const std::string kSingleTable =
    "  This file decoded to a single table, so there are no inter-table\n"
    "relationships to express.\n";

const std::string kNotes =
    "Notes:\n"
    "- Field types are reported only where positively decoded; 'unknown'\n"
    "means the value was recovered but its stored type was not verified,\n"
    "so it is exported exactly as stored (never reformatted).\n"
    "- Layouts, scripts, calculations, value lists, and container/media\n"
    "fields are database behaviour and are not carried across in this\n"
    "release.\n";

std::string render(const std::vector<DbTable>& tables) {
  std::vector<const DbTable*> refs;
  for (const DbTable& table : tables) refs.push_back(&table);
  return render_schema_txt(refs);
}

// Pins the lengths of the copies, so that an edit to a copy alone shows up here and not as a
// matching error.
TEST(RenderSchemaTxt, FixedTextsHaveTheirKnownSizes) {
  // The golden texts themselves: a typo in them would hide one in the code.
  EXPECT_EQ(kSeveralTables.size(), 281u);
  EXPECT_EQ(kSingleTable.size(), 93u);
  EXPECT_EQ(kNotes.size(), 341u);
}

// The empty third record still counts toward "records: 3", and kinds print as "text" and "number".
TEST(RenderSchemaTxt, OneTable) {
  const DbTable table = make_table("Table", {{1, "Name", kTextKind}, {2, "Age", kNumberKind}},
                                   {{{1, "a"}}, {{2, "3"}}, {}});
  EXPECT_EQ(render({table}), kTitle +
                                 "Tables recovered: 1\n"
                                 "\n"
                                 "Table 1: Table\n"
                                 "  fields: 2    records: 3\n"
                                 "  field schema:\n"
                                 "    [1] Name  (text)\n"
                                 "    [2] Age  (number)\n"
                                 "\n"
                                 "Inter-table relationships:\n" +
                                 kSingleTable + "\n" + kNotes);
}

// Quotes, angle brackets and UTF-8 in names come out unchanged, unlike in the JSON export. Kind 0
// prints "unknown", and two tables select the several-tables paragraph.
TEST(RenderSchemaTxt, TwoTablesUnknownKindsNoFieldsAndRawNames) {
  const DbTable first = make_table("Caf\xC3\xA9 \"<&>\"", {{12, "K\xC3\xBC" "che", 0}}, {});
  const DbTable second = make_table("Only records", {}, {{{1, "x"}}, {{1, "y"}}});
  EXPECT_EQ(render({first, second}),
            kTitle +
                "Tables recovered: 2\n"
                "\n"
                "Table 1: Caf\xC3\xA9 \"<&>\"\n"
                "  fields: 1    records: 0\n"
                "  field schema:\n"
                "    [12] K\xC3\xBC" "che  (unknown)\n"
                "\n"
                "Table 2: Only records\n"
                "  fields: 0    records: 2\n"
                "  field schema:\n"
                "    (no field definitions were recovered for this table)\n"
                "\n"
                "Inter-table relationships:\n" +
                kSeveralTables + "\n" + kNotes);
}

// With no tables, no table blocks appear, the count reads 0, and the single-table paragraph is
// still chosen.
TEST(RenderSchemaTxt, EmptyListStillHasTheFixedParts) {
  EXPECT_EQ(render({}), kTitle + "Tables recovered: 0\n\nInter-table relationships:\n" +
                            kSingleTable + "\n" + kNotes);
}

}  // namespace
}  // namespace quillory
