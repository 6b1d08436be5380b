/*
 * Checks tables in list order, fields before records for each, and stops at the first table that
 * does not fit.
 */
#include "run/workbook_grid.h"

#include "run/report_texts.h"

namespace quillory {

std::optional<std::string> workbook_grid_problem(std::span<const DbTable* const> tables) {
  for (const DbTable* table : tables) {
    if (table->fields.size() > kSheetColumns) {
      return texts::too_many_columns_reason(table->name, table->fields.size());
    }
    // The header takes one row.
    if (table->records.size() > kSheetRows - 1) {
      return texts::too_many_rows_reason(table->name, table->records.size());
    }
  }
  return std::nullopt;
}

}  // namespace quillory
