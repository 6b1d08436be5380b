#pragma once
// The most bytes an export can take, whatever its values hold: what a run
// compares with the free space before it writes a file's exports side by
// side. Counted from the table's shape and the bytes of its texts (no pass
// over the values), and never below the size the writers produce.

#include <cstdint>
#include <span>

#include "reader/db_table.h"

namespace quillory {

std::uint64_t csv_size_ceiling(const DbTable& table);
std::uint64_t json_size_ceiling(std::span<const DbTable* const> tables);
std::uint64_t xlsx_size_ceiling(std::span<const DbTable* const> tables);
std::uint64_t schema_size_ceiling(std::span<const DbTable* const> tables);

}  // namespace quillory
