#pragma once
// The XLSX workbook: one sheet per non-empty table, in a stored ZIP archive.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "reader/db_table.h"

namespace quillory {

// Nothing when no table is left to write; the archive bytes otherwise; an
// error text when the archive would pass a limit of the ZIP format.
std::expected<std::optional<std::string>, std::string> write_xlsx(
    std::span<const DbTable* const> tables);

// The same with a lower limit for sizes and offsets than the format's own,
// so that tests can pass it with small tables.
std::expected<std::optional<std::string>, std::string> write_xlsx(
    std::span<const DbTable* const> tables, std::uint64_t max_size_or_offset);

// First 31 characters, with * / : ? [ \ ] replaced by an underscore.
std::string sanitize_sheet_name(std::string_view name);

}  // namespace quillory
