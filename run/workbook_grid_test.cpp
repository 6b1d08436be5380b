/*
 * Checks both limits at their last fitting value and one past it, that the column reason wins when
 * both are exceeded, and that the first failing table in the list is the one named.
 */
#include "run/workbook_grid.h"

#include <gtest/gtest.h>

#include "exports/table_builder_test_util.h"

namespace quillory {
namespace {

// Builds a table of the given size in which each record holds only the value "v" for field 1,
// since only the counts matter to the check.
DbTable shaped(std::size_t fields, std::size_t records) {
  DbTable table;
  table.name = "Table (Pro 5.0)";
  for (std::uint32_t i = 1; i <= fields; ++i) table.fields.push_back({"f", {}, i, kTextKind});
  table.records.reserve(records, records, records);
  for (std::uint32_t r = 1; r <= records; ++r) {
    table.records.start_record(r);
    table.records.add_value(1, "v");
  }
  return table;
}

struct GridCase {
  const char* label;
  std::size_t fields;
  std::size_t records;
  // The exact reason expected, or nothing when the table fits.
  std::optional<std::string> problem;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.label; }

class Grid : public ::testing::TestWithParam<GridCase> {};

TEST_P(Grid, RefusesTablesPastColumnXfdOrRow1048576) {
  const GridCase& c = GetParam();
  const DbTable table = shaped(c.fields, c.records);
  const std::vector<const DbTable*> tables = {&table};
  EXPECT_EQ(workbook_grid_problem(tables), c.problem);
}

// Each case's label becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Grid,
    ::testing::Values(
        GridCase{"small", 3, 3, std::nullopt},
        GridCase{"last_column_xfd", 16'384, 1, std::nullopt},
        GridCase{"column_xfe", 16'385, 1,
                 "the table \"Table (Pro 5.0)\" has 16385 fields, more than the 16,384 columns "
                 "(A to XFD) of a worksheet"},
        GridCase{"last_row_with_the_header", 1, 1'048'575, std::nullopt},
        GridCase{"one_row_past", 1, 1'048'576,
                 "the table \"Table (Pro 5.0)\" has 1048576 records, more than the 1,048,575 "
                 "rows below the header row of a worksheet"},
        GridCase{"columns_are_told_first", 16'385, 1'048'576,
                 "the table \"Table (Pro 5.0)\" has 16385 fields, more than the 16,384 columns "
                 "(A to XFD) of a worksheet"}),
    [](const auto& tc) { return std::string(tc.param.label); });

// The fitting table comes first, so the loop passes it and stops at the second; wide has no
// records, so only its 16,385 fields refuse it.
TEST(Grid, TheFirstTableThatDoesNotFitIsNamed) {
  DbTable fits = shaped(2, 2);
  DbTable wide = shaped(16'385, 0);
  wide.name = "Wide";
  const std::vector<const DbTable*> tables = {&fits, &wide};
  EXPECT_EQ(workbook_grid_problem(tables),
            "the table \"Wide\" has 16385 fields, more than the 16,384 columns (A to XFD) of a "
            "worksheet");
}

}  // namespace
}  // namespace quillory
