#pragma once

#include <string>
#include <string_view>

namespace quillory {

// & < > escaped, control characters other than tab, LF and CR removed.
std::string escape_xml_text(std::string_view text);
void append_xml_text(std::string& out, std::string_view text);

}  // namespace quillory
