#pragma once

#include <span>
#include <vector>

#include "reader/db_table.h"

namespace quillory {

// The tables that have at least one field definition or record, in order.
std::vector<const DbTable*> non_empty_tables(std::span<const DbTable> tables);
std::vector<const DbTable*> non_empty_tables(std::span<const DbTable* const> tables);

}  // namespace quillory
