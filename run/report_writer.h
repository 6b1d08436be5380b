#pragma once
// The recovery report's text: fixed key order, fixed indentation, one line
// per table and per array.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "run/recovery_report.h"

namespace quillory {

std::string render_recovery_report(const RecoveryReport& report);

// 2 x level spaces, "key": "value", then a comma and a line feed.
void write_report_line(std::string& out, std::size_t level, std::string_view key,
                       std::string_view value);

// A key of a file entry (6 spaces) with a quoted value or null.
void write_report_field(std::string& out, std::string_view key,
                        std::optional<std::string_view> value, bool comma);

// ["a", "b"] on one line; [] when empty.
void write_json_string_array(std::string& out, std::span<const std::string> texts);

}  // namespace quillory
