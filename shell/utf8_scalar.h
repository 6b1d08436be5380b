#pragma once
// Reading UTF-8 one scalar value at a time, strictly: no overlong forms, no
// surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <optional>
#include <string_view>

namespace quillory::shell {

// The scalar value of the well-formed UTF-8 sequence at `at`, advancing
// past it; nothing (and `at` unchanged) when none starts there.
std::optional<char32_t> next_scalar(std::string_view text, std::size_t& at);

}  // namespace quillory::shell
