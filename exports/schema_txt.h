#pragma once

#include <span>
#include <string>

#include "reader/db_table.h"

namespace quillory {

// The plain-text SCHEMA.txt listing of one file's tables.
std::string render_schema_txt(std::span<const DbTable* const> tables);

}  // namespace quillory
