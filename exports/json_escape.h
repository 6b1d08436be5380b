#pragma once
// The one JSON string escaping of the JSON export and the recovery report.

#include <string>
#include <string_view>

namespace quillory {

// The escaped form, without surrounding quotation marks.
std::string escape_json_string(std::string_view text);
void append_json_escaped(std::string& out, std::string_view text);

}  // namespace quillory
