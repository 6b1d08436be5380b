#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory {

// & < > escaped, control characters other than tab, LF and CR removed.
std::string escape_xml_text(std::string_view text);
void append_xml_text(std::string& out, std::string_view text);

// The escaped text written at `dest`, which has room for 5 * text.size()
// bytes (the most that "&amp;" for every byte can take); returns its end.
char* write_xml_text(char* dest, std::string_view text);
inline constexpr std::size_t kXmlTextGrowth = 5;

}  // namespace quillory
