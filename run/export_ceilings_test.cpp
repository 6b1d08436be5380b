/*
 * Checks every export size ceiling against what its writer really produces, first for one table at
 * a time and then for two tables together. Each parameterized case builds a table with make_table
 * whose names and values grow most under one format's escaping. The test then renders CSV, JSON
 * and the schema listing, writes the workbook, and expects each ceiling to be at least the
 * produced size. The workbook result has two levels: a failed outer result fails the test, while
 * an empty inner value only skips the workbook comparison.
 */
#include "run/export_ceilings.h"

#include <gtest/gtest.h>

#include "exports/csv.h"
#include "exports/json_export.h"
#include "exports/schema_txt.h"
#include "exports/table_builder_test_util.h"
#include "exports/xlsx.h"

namespace quillory {
namespace {

using testing::FieldSpec;
using testing::make_table;
using testing::RecordSpec;

// One table shape to check, with the label that names it in test output.
struct ShapeCase {
  const char* label;
  DbTable table;
};

// Printing only the label keeps gtest from dumping the table object's bytes when naming or
// reporting a case.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

// Repeats one record spec `count` times, so a case can multiply a worst-case value without listing
// every record.
std::vector<RecordSpec> records_of(std::size_t count, RecordSpec each) {
  return std::vector<RecordSpec>(count, std::move(each));
}

class Ceilings : public ::testing::TestWithParam<ShapeCase> {};

// A ceiling below the real size would let exports run side by side on a
// disk that cannot take them all.
TEST_P(Ceilings, NeverBelowWhatTheWritersProduce) {
  const DbTable& table = GetParam().table;
  // The multi-table ceilings and writers take a span of pointers, so the single table is wrapped
  // in a one-element vector.
  const std::vector<const DbTable*> tables = {&table};
  EXPECT_GE(csv_size_ceiling(table), render_table_csv(table).size());
  EXPECT_GE(json_size_ceiling(tables), render_tables_json(tables).size());
  EXPECT_GE(schema_size_ceiling(tables), render_schema_txt(tables).size());
  const auto workbook = write_xlsx(tables);
  ASSERT_TRUE(workbook);
  // When the writer returns no workbook bytes, only the other three ceilings are checked for this
  // shape.
  if (workbook->has_value()) {
    EXPECT_GE(xlsx_size_ceiling(tables), (*workbook)->size());
  }
}

// The texts that grow most in each format: quotation marks (CSV), control
// characters (JSON), ampersands (XML), and short number texts whose shortest
// positional form runs to hundreds of digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ceilings,
    ::testing::Values(
        ShapeCase{"no_fields_no_records", make_table("", {}, {})},
        ShapeCase{"empty_names_no_values",
                  make_table("", {{1, ""}, {2, ""}, {3, ""}}, records_of(4, {}))},
        ShapeCase{"quotation_marks",
                  make_table("\"\"", {{1, "\"\""}, {2, "\""}},
                             records_of(50, {{1, std::string(40, '"')}, {2, "\""}}))},
        ShapeCase{"control_characters",
                  make_table(std::string(8, '\x01'), {{1, std::string(8, '\x1b')}},
                             records_of(50, {{1, std::string(40, '\x01')}}))},
        ShapeCase{"c1_controls",
                  make_table("T", {{1, "\xC2\x85"}}, records_of(50, {{1, "\xC2\x80\xC2\x9F"}}))},
        ShapeCase{"ampersands",
                  make_table("&&&", {{1, "&"}, {2, "<>"}},
                             records_of(50, {{1, std::string(40, '&')}, {2, "<"}}))},
        ShapeCase{"long_numbers",
                  make_table("T", {{1, "N", kNumberKind}, {2, "M", kNumberKind}},
                             records_of(50, {{1, "1e308"}, {2, "-5e-324"}}))},
        ShapeCase{"values_under_no_field",
                  make_table("T", {{1, ""}, {2, ""}}, records_of(20, {{7, "stray"}}))},
        ShapeCase{"wide_and_sparse",
                  [] {
                    std::vector<FieldSpec> fields;
                    // Each of the 800 names mixes a control character, an ampersand and a
                    // quotation mark, so per-field header text outweighs the values.
                    for (std::uint32_t i = 1; i <= 800; ++i) fields.push_back({i, "\x01&\""});
                    // Every record fills only field 800, giving many fields per row but only one
                    // value per record.
                    return make_table("T", fields, records_of(30, {{800, "&\x01\""}}));
                  }()},
        ShapeCase{"type_records",
                  make_table("T", {{1, "A", 0, std::vector<std::uint8_t>(300, 0xAB)}},
                             records_of(3, {{1, ""}}))}),
    [](const auto& tc) { return std::string(tc.param.label); });

// Two tables in one export: a number field with a large exponent, and a text field with control
// characters and an ampersand. The CSV ceiling covers one table, so it is not checked here.
TEST(Ceilings, CoverSeveralTablesTogether) {
  const DbTable a = make_table("A", {{1, "x", kNumberKind}}, records_of(10, {{1, "1e300"}}));
  const DbTable b = make_table("B", {{1, "\x02"}}, records_of(10, {{1, "\x02\x02&"}}));
  const std::vector<const DbTable*> tables = {&a, &b};
  EXPECT_GE(json_size_ceiling(tables), render_tables_json(tables).size());
  EXPECT_GE(schema_size_ceiling(tables), render_schema_txt(tables).size());
  // Calling value() twice throws if the writer returns no workbook, so this test requires a
  // workbook to be written.
  EXPECT_GE(xlsx_size_ceiling(tables), write_xlsx(tables).value().value().size());
}

}  // namespace
}  // namespace quillory
