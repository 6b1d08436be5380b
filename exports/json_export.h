#pragma once

#include <span>
#include <string>

#include "reader/db_table.h"

namespace quillory {

// The structured JSON export of one file's tables.
std::string render_tables_json(std::span<const DbTable* const> tables);

}  // namespace quillory
