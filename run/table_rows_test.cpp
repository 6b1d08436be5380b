/*
 * Builds small tables with sparse field indexes and checks each row helper against them. Values
 * come out in field order with blanks for missing indexes, and sample rows are the leading records
 * clamped to the count. Only fields of other kinds are named as unknown. Preview reports include
 * every table, an empty one too.
 */
#include "run/table_rows.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The kind defaults to text, so only the number fields need to pass one.
DbField field(std::uint32_t index, std::string name, FieldKind kind = kTextKind) {
  return DbField{std::move(name), {}, index, kind};
}

// Fields stored by index 3, 7, 9; record 2 lacks the middle value and holds
// one under an index no field has.
DbTable people(std::size_t records) {
  DbTable table;
  table.name = "Table";
  table.fields = {field(3, "Name"), field(7, "City"), field(9, "Age", kNumberKind)};
  const std::string names[] = {"Ann", "Bo", "Cy", "Di", "Ed", "Fay", "Gus"};
  for (std::size_t i = 0; i < records; ++i) {
    // Names cycle through the seven, so the ninth record (i = 8) reuses "Bo".
    const std::string& name = names[i % 7];
    if (i == 1) {
      // Record numbers start at 1, one above the loop index.
      table.records.add_record(static_cast<std::uint32_t>(i + 1),
                               {{3, name}, {5, "orphan"}, {9, "40"}});
    } else {
      table.records.add_record(static_cast<std::uint32_t>(i + 1),
                               {{3, name}, {7, "Oslo"}, {9, std::to_string(30 + i)}});
    }
  }
  return table;
}

TEST(RecordRowValues, OneTextPerFieldInFieldOrderWithEmptyForMissing) {
  const DbTable table = people(2);
  EXPECT_EQ(record_row_values(table.fields, table.records[0]),
            (std::vector<std::string>{"Ann", "Oslo", "30"}));
  // The "orphan" value under index 5 does not appear, and City is blank, because rows are filled
  // by field index.
  EXPECT_EQ(record_row_values(table.fields, table.records[1]),
            (std::vector<std::string>{"Bo", "", "40"}));
  EXPECT_EQ(field_name_row(table.fields), (std::vector<std::string>{"Name", "City", "Age"}));
}

struct SampleCase {
  std::size_t records;
  std::uint64_t count;
  std::size_t expected_rows;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.records << " records, count " << c.count; }

class TakeSampleRows : public ::testing::TestWithParam<SampleCase> {};

TEST_P(TakeSampleRows, TakesTheFirstRecordsUpToTheCount) {
  const SampleCase& c = GetParam();
  const DbTable table = people(c.records);
  const Rows rows = take_sample_rows(table, c.count);
  ASSERT_EQ(rows.size(), c.expected_rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i], record_row_values(table.fields, table.records[i]));
  }
}

// A count of 0 gives no rows, and zero records give none whatever the count. The last case passes
// the largest uint64 count to show the clamp to 4 rows.
INSTANTIATE_TEST_SUITE_P(Cases, TakeSampleRows,
                         ::testing::Values(SampleCase{3, 5, 3}, SampleCase{12, 5, 5},
                                           SampleCase{12, 0, 0}, SampleCase{0, 5, 0},
                                           SampleCase{4, 18446744073709551615u, 4}));

TEST(UnknownKindFieldNames, KeepsStoredOrderOfFieldsNeitherTextNorNumber) {
  // Photo comes before Memo although its kind number is higher, showing that the order follows the
  // fields, not the kinds.
  const std::vector<DbField> fields = {field(1, "Name", 1), field(2, "Photo", 4),
                                       field(3, "Memo", 0), field(4, "Total", 2)};
  EXPECT_EQ(unknown_kind_field_names(fields), (std::vector<std::string>{"Photo", "Memo"}));
  EXPECT_TRUE(unknown_kind_field_names(std::vector<DbField>{field(1, "a", 1)}).empty());
}

TEST(PreviewTableReports, EveryTableWithCountsColumnsAndSamples) {
  std::vector<DbTable> tables;
  tables.push_back(people(7));
  // A table with no fields and no records still gets a report, with empty columns and samples and
  // zero counts.
  tables.push_back(DbTable{"Empty", {}, {}});
  const auto reports = preview_table_reports(tables, 5);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].name, "Table");
  EXPECT_EQ(reports[0].field_count, 3u);
  EXPECT_EQ(reports[0].record_count, 7u);
  EXPECT_EQ(reports[0].columns, (std::vector<std::string>{"Name", "City", "Age"}));
  EXPECT_EQ(reports[0].sample_rows, take_sample_rows(tables[0], 5));
  // Preview reports never set csv_path.
  EXPECT_FALSE(reports[0].csv_path);
  EXPECT_EQ(reports[1], (TableReport{"Empty", {}, {}, std::nullopt, 0, 0}));
}

}  // namespace
}  // namespace quillory
