#pragma once

#include <charconv>
#include <string>

namespace quillory {

// Appends an integer in decimal, without a temporary string.
template <class Integer>
void append_decimal(std::string& out, Integer value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace quillory
