#pragma once
// A name quoted inside a sentence, set apart for bidirectional display so
// that nothing in it can reorder the words around it.

#include <string>
#include <string_view>

namespace quillory::shell {

// U+2068 FIRST STRONG ISOLATE, the name, U+2069 POP DIRECTIONAL ISOLATE.
// Inside, the name's own isolates are balanced (a closing mark with nothing
// open is dropped, marks left open are closed), so that the last mark ends
// this isolate and no other. Line and paragraph breaks, which would end the
// isolate with their paragraph, are shown as their symbols (U+240A for a
// line feed, U+240D for a carriage return, U+2424 for the rest).
std::string isolated_name(std::string_view name);

}  // namespace quillory::shell
