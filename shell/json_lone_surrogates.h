#pragma once
// Reading JSON whose strings hold lone surrogates. The page's strings may
// (a path's bytes cross that way); the JSON library refuses the whole text
// when a string escapes one. Such escapes are carried through the library
// in a form it accepts and taken back out of each string afterwards.

#include <string>
#include <string_view>

namespace quillory::shell {

// `json` with each `\uXXXX` escape of a lone surrogate (and each `\u0000`)
// rewritten so that the JSON library accepts it. Nothing else changes.
std::string carry_lone_surrogates(std::string_view json);

// A string the library read from carry_lone_surrogates' text, as the page's
// UTF-16 string: the lone surrogates back in place.
std::u16string page_text_of_carried(std::string_view decoded);

}  // namespace quillory::shell
