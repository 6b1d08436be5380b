#pragma once
// The fewest bytes an export can take, whatever its values hold: what a run
// compares with the free space before it writes the export. Counted from the
// table's shape alone (no pass over the values), and never above the size
// the writers produce, so an export that would fit is never refused.

#include <cstdint>
#include <span>

#include "reader/db_table.h"

namespace quillory {

// The commas and line ends of the header row and of one row per record.
std::uint64_t csv_size_floor(const DbTable& table);

// The fixed text around each field definition and each record.
std::uint64_t json_size_floor(std::span<const DbTable* const> tables);

// The row elements of the worksheets, one per record.
std::uint64_t xlsx_size_floor(std::span<const DbTable* const> tables);

}  // namespace quillory
