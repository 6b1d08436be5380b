/*
 * Checks each export size floor against the writer's real output, expecting a floor never above
 * the bytes produced, for CSV, JSON and the workbook. Parameterized shapes cover empty tables,
 * values under no field, wide sparse tables, numbers and quoting. Two CSV tests pin the floor's
 * exact arithmetic, one of them on a table too large to render, so only its floor is computed.
 */
#include "run/export_floors.h"

#include <gtest/gtest.h>

#include "exports/csv.h"
#include "exports/json_export.h"
#include "exports/table_builder_test_util.h"
#include "exports/xlsx.h"

namespace quillory {
namespace {

using testing::FieldSpec;
using testing::make_table;
using testing::RecordSpec;

// One table shape to check, with the label that names it.
struct ShapeCase {
  const char* label;
  DbTable table;
};

// Only the label is printed, so gtest does not dump the table object.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

// Repeats one record spec `count` times.
std::vector<RecordSpec> records_of(std::size_t count, RecordSpec each) {
  return std::vector<RecordSpec>(count, std::move(each));
}

class Floors : public ::testing::TestWithParam<ShapeCase> {};

// A floor above the real size would refuse an export that fits.
TEST_P(Floors, NeverAboveWhatTheWritersProduce) {
  const DbTable& table = GetParam().table;
  // JSON and workbook floors take a span of pointers, so the single table goes into a one-element
  // vector.
  const std::vector<const DbTable*> tables = {&table};
  EXPECT_LE(csv_size_floor(table), render_table_csv(table).size());
  EXPECT_LE(json_size_floor(tables), render_tables_json(tables).size());
  const auto workbook = write_xlsx(tables);
  ASSERT_TRUE(workbook);
  // With no workbook bytes there is nothing to compare the workbook floor with.
  if (workbook->has_value()) {
    EXPECT_LE(xlsx_size_floor(tables), (*workbook)->size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Floors,
    ::testing::Values(
        ShapeCase{"no_fields_no_records", make_table("", {}, {})},
        ShapeCase{"empty_names_no_values",
                  make_table("", {{1, ""}, {2, ""}, {3, ""}}, records_of(4, {}))},
        ShapeCase{"one_field_one_value", make_table("T", {{1, ""}}, records_of(1, {{1, "x"}}))},
        ShapeCase{"values_under_no_field",
                  make_table("T", {{1, ""}, {2, ""}}, records_of(20, {{7, "stray"}}))},
        ShapeCase{"wide_and_sparse",
                  [] {
                    std::vector<FieldSpec> fields;
                    for (std::uint32_t i = 1; i <= 300; ++i) fields.push_back({i, ""});
                    // The floor still counts 299 commas on every row even though each record holds
                    // one value: 301 rows of 301 bytes, 90,601 in all.
                    return make_table("T", fields, records_of(300, {{150, "v"}}));
                  }()},
        ShapeCase{"numbers_and_quoting",
                  make_table("T", {{1, "A", kNumberKind}, {2, "B,\""}},
                             records_of(12, {{1, "1.5"}, {2, "a\"b"}}))}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(CsvFloor, IsExactlyTheSeparatorsAndLineEnds) {
  // Three fields: two commas and CR LF per row, a header row and four records.
  const DbTable table = make_table("", {{1, ""}, {2, ""}, {3, ""}}, records_of(4, {}));
  // Four records plus the header give 5 rows, each 4 bytes, so 20.
  EXPECT_EQ(csv_size_floor(table), 5u * 4u);
  // The render matches the floor exactly because no value adds a byte, so here the floor is tight.
  EXPECT_EQ(render_table_csv(table).size(), 5u * 4u);
}

TEST(CsvFloor, GrowsAsFieldsTimesRecords) {
  // 60,000 fields by 60,000 records of one value: the 0.9 MB file that
  // would make a 3.6 GB CSV file.
  std::vector<FieldSpec> fields;
  for (std::uint32_t i = 1; i <= 60'000; ++i) fields.push_back({i, "f"});
  DbTable table = make_table("T", fields, {});
  // Record r gets one value, in field r, so the source stays small while every row still needs
  // every comma.
  for (std::uint32_t r = 1; r <= 60'000; ++r) {
    table.records.start_record(r);
    table.records.add_value(r, "v");
  }
  // 59,999 commas plus 2 line-end bytes give 60,001 per row, over 60,000 records plus the header,
  // so 60,001 rows.
  EXPECT_EQ(csv_size_floor(table), 60'001ull * 60'001ull);
}

}  // namespace
}  // namespace quillory
