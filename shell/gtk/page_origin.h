#pragma once
// The one origin the window shows: the embedded page files, served under a
// scheme of the program's own.

#include <string_view>

namespace quillory::shell::gtk {

inline constexpr const char* kPageScheme = "quillory";
inline constexpr std::string_view kPageHost = "app";
inline constexpr const char* kStartUri = "quillory://app/index.html";

// True when `uri` lies in the page's origin: scheme "quillory", host "app",
// no port and no user part. Anything that does not parse is outside.
bool is_page_uri(const char* uri);

}  // namespace quillory::shell::gtk
