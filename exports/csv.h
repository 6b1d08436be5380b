#pragma once
// CSV rows: comma-separated, CR LF line ends, quoting only where needed.

#include <span>
#include <string>
#include <string_view>

#include "reader/db_table.h"

namespace quillory {

// Appends one row (fields joined by commas, CR LF at the end) to `out`.
void write_csv_row(std::string& out, std::span<const std::string_view> fields);

// A whole table: the header row of field names, then one row per record.
std::string render_table_csv(const DbTable& table);

}  // namespace quillory
