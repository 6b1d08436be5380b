#pragma once
// One worksheet part of the workbook, written straight into the archive.

#include <string>
#include <string_view>

#include "exports/zip_writer.h"
#include "reader/db_table.h"

namespace quillory {

// Adds the entry `entry_name` holding the worksheet XML of `table`. Returns
// false when the archive passed a limit or the sink failed on the way; the
// rest is left out.
bool write_sheet_entry(ZipWriter& zip, std::string_view entry_name, const DbTable& table);

// The letters of column `position` (counted from 1): A..Z, AA..ZZ, AAA...
std::string column_letters(std::size_t position);

}  // namespace quillory
