#pragma once
// Whether every table fits a worksheet: spreadsheet programs cut anything
// past column XFD or row 1,048,576 without a word, so such a workbook is
// not written at all.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "reader/db_table.h"

namespace quillory {

inline constexpr std::uint64_t kSheetColumns = 16'384;    // A to XFD
inline constexpr std::uint64_t kSheetRows = 1'048'576;    // the header row included

// Why the first table that does not fit is refused; nothing when all fit.
std::optional<std::string> workbook_grid_problem(std::span<const DbTable* const> tables);

}  // namespace quillory
