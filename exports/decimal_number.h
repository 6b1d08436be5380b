#pragma once
// The numbers that the workbook writes as numeric cells: decimal text in,
// shortest round-trip digits in positional notation out.

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The value of `text` when all of it is a decimal floating-point number: an
// optional sign, then digits with an optional decimal point (digits on at
// least one side) and an optional exponent, or inf, infinity or nan in any
// case. Rounded to nearest, ties to even; too large gives an infinity, too
// small a zero of the same sign. Nothing for any other text.
std::optional<double> parse_decimal_number(std::string_view text);

// The value of a stored number-field text when, trimmed of White_Space, it is
// a finite decimal number; nothing otherwise (the cell then holds text).
std::optional<double> finite_number_value(std::string_view stored);

// The fewest significant digits that read back as `value`, positional, never
// with an exponent; "-" before every negative value, -0 included. `value`
// must be finite.
void append_shortest_decimal(std::string& out, double value);

// What a number cell holds for a stored number-field text: appends the
// shortest positional digits and returns true when the text, trimmed of
// White_Space, is a finite decimal number; appends nothing and returns false
// otherwise. Plain decimals of up to 15 significant digits take a short cut
// that gives the same digits without converting.
bool append_cell_number(std::string& out, std::string_view stored);

}  // namespace quillory
