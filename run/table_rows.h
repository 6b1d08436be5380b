#pragma once
// Rows and names taken from a recovered table for the report.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "reader/db_table.h"
#include "run/table_report.h"

namespace quillory {

// Names of the fields whose kind is neither text nor number, in stored order.
std::vector<std::string> unknown_kind_field_names(std::span<const DbField> fields);

std::vector<std::string> field_name_row(std::span<const DbField> fields);

// One text per field: the record's value under the field's index, or "".
std::vector<std::string> record_row_values(std::span<const DbField> fields,
                                           const DbRecord& record);

// The first min(count, records) records as rows.
std::vector<std::vector<std::string>> take_sample_rows(const DbTable& table,
                                                       std::uint64_t count);

// One preview table report per table, every table included.
std::vector<TableReport> preview_table_reports(std::span<const DbTable> tables,
                                               std::uint64_t count);

}  // namespace quillory
