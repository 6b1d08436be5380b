#include "exports/decimal_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "exports/white_space.h"

namespace quillory {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// Where the digits of an already checked number stand.
struct DecimalShape {
  std::size_t first_nonzero = std::string_view::npos;  // index in the text
  std::size_t point = std::string_view::npos;          // index of '.', if any
  std::size_t mantissa_end = 0;                        // index of 'e' or the end
  std::int64_t exponent = 0;                           // saturated
};

// Checks the grammar of an unsigned number and notes its shape.
std::optional<DecimalShape> check_unsigned(std::string_view s) {
  DecimalShape shape;
  std::size_t i = 0;
  std::size_t digits = 0;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      ++digits;
      if (s[i] != '0' && shape.first_nonzero == std::string_view::npos) shape.first_nonzero = i;
    } else if (s[i] == '.' && shape.point == std::string_view::npos) {
      shape.point = i;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  shape.mantissa_end = i;
  if (i == s.size()) return shape;
  if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
  ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  constexpr std::int64_t kSaturated = 1'000'000'000;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return std::nullopt;
    if (shape.exponent < kSaturated) shape.exponent = shape.exponent * 10 + (s[i] - '0');
  }
  if (negative) shape.exponent = -shape.exponent;
  return shape;
}

// The decimal exponent E of the value written as 0.d1d2... x 10^E with d1 the
// first non-zero digit: positive E means at least 1, otherwise below 1.
std::int64_t scale_of(const DecimalShape& shape) {
  const std::size_t point = shape.point == std::string_view::npos ? shape.mantissa_end : shape.point;
  const auto first = static_cast<std::int64_t>(shape.first_nonzero);
  const auto point_at = static_cast<std::int64_t>(point);
  const std::int64_t digits_before_point = first < point_at ? point_at - first : point_at - first + 1;
  return shape.exponent + digits_before_point;
}

}  // namespace

std::optional<double> parse_decimal_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();

  const std::optional<DecimalShape> shape = check_unsigned(text);
  if (!shape) return std::nullopt;
  if (shape->first_nonzero == std::string_view::npos) return sign * 0.0;

  // Far outside the range of a double the answer is known; this also keeps
  // absurd exponents away from the converter.
  const std::int64_t scale = scale_of(*shape);
  if (scale > 400) return sign * std::numeric_limits<double>::infinity();
  if (scale < -400) return sign * 0.0;

  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    return scale > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
  }
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return sign * value;
}

std::optional<double> finite_number_value(std::string_view stored) {
  const std::string_view trimmed = trim_white_space(stored);
  if (trimmed.empty()) return std::nullopt;
  const std::optional<double> value = parse_decimal_number(trimmed);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

namespace {

// A plain decimal (sign, digits, at most one point, no exponent) of at most 15
// significant digits reads back unchanged from the nearest double, and no
// shorter digits name that double; so its shortest form is its own digits
// without leading and trailing zeros. Anything else goes the long way.
bool append_plain_decimal(std::string& out, std::string_view text) {
  constexpr std::size_t kExactDigits = 15;
  constexpr std::size_t kLongest = 24;  // keeps far from subnormal magnitudes
  if (text.size() > kLongest) return false;
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  for (const char c : whole) {
    if (!is_digit(c)) return false;
  }
  for (const char c : fraction) {
    if (!is_digit(c)) return false;
  }
  std::string_view integer = whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  const std::size_t leading_fraction_zeros =
      integer.empty() ? std::min(fraction.find_first_not_of('0'), fraction.size()) : 0;
  if (integer.size() + fraction.size() - leading_fraction_zeros > kExactDigits) return false;

  if (negative) out.push_back('-');
  if (integer.empty()) {
    out.push_back('0');
  } else {
    out.append(integer);
  }
  if (!fraction.empty()) {
    out.push_back('.');
    out.append(fraction);
  }
  return true;
}

}  // namespace

bool append_cell_number(std::string& out, std::string_view stored) {
  const std::string_view trimmed = trim_white_space(stored);
  if (trimmed.empty()) return false;
  if (append_plain_decimal(out, trimmed)) return true;
  const std::optional<double> value = parse_decimal_number(trimmed);
  if (!value || !std::isfinite(*value)) return false;
  append_shortest_decimal(out, *value);
  return true;
}

void append_shortest_decimal(std::string& out, double value) {
  // The shortest digits come from the scientific form, e.g. -1.2345e+29.
  char buffer[32];
  const char* const end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const char* p = buffer;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[24];
  std::size_t count = 0;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);

  // Digits before the decimal point.
  const int whole = exponent + 1;
  if (whole <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-whole), '0');
    out.append(digits, count);
  } else if (static_cast<std::size_t>(whole) >= count) {
    out.append(digits, count);
    out.append(static_cast<std::size_t>(whole) - count, '0');
  } else {
    out.append(digits, static_cast<std::size_t>(whole));
    out.push_back('.');
    out.append(digits + whole, count - static_cast<std::size_t>(whole));
  }
}

}  // namespace quillory
