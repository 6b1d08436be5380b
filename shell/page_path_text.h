#pragma once
// Native paths in the page's strings, losslessly. A path is bytes; the page
// holds UTF-16. Valid UTF-8 crosses as the characters it spells; each byte
// of an invalid sequence crosses as the lone surrogate U+DC00 + byte
// (U+DC80..U+DCFF), which a JavaScript string holds and JSON writes as
// `\udcXX`. So every path the page hands back names the same bytes on disk.

#include <expected>
#include <string>
#include <string_view>

namespace quillory::shell {

// The page's string for the path `native`.
std::u16string page_text_of(std::string_view native);

// The bytes a page string stands for. Fails, with the reason, for a string
// no path turns into: an unpaired surrogate outside U+DC80..U+DCFF, or byte
// surrogates that spell a character (a path never crosses that way).
std::expected<std::string, std::string> native_of(std::u16string_view page_text);

// page_text_of(native) as a JSON string literal, quotation marks included;
// for valid UTF-8 the same text as the JSON library writes.
std::string page_text_json(std::string_view native);

// A page string for a person: each unpaired surrogate shown as U+FFFD.
std::string shown_text(std::u16string_view page_text);

}  // namespace quillory::shell
