#include "exports/decimal_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "exports/white_space.h"

namespace quillory {
namespace {

// What a stored number-field value becomes: its positional digits, or
// nothing when it stays text.
std::optional<std::string> cell_number(std::string_view stored) {
  std::string out = "kept";
  if (!append_cell_number(out, stored)) {
    EXPECT_EQ(out, "kept") << "appended although not a number: " << stored;
    return std::nullopt;
  }
  return out.substr(4);
}

// The same through conversion to a double and back, without the short cut
// for plain decimals.
std::optional<std::string> converted_number(std::string_view stored) {
  const std::optional<double> value = finite_number_value(stored);
  if (!value) return std::nullopt;
  std::string out;
  append_shortest_decimal(out, *value);
  return out;
}

TEST(NumberCells, StoredValuesBecomeShortestPositionalDigits) {
  const struct {
    std::string_view stored;
    std::optional<std::string> cell;
  } cases[] = {
      {"007", "7"},
      {"1e3", "1000"},
      {"2.50", "2.5"},
      {"-0", "-0"},
      {"1e21", "1000000000000000000000"},
      {"0.1", "0.1"},
      {"+5", "5"},
      {".5", "0.5"},
      {"5.", "5"},
      {"1e-7", "0.0000001"},
      {" 42 ", "42"},
      {"1e-400", "0"},
      {"-1e-400", "-0"},
      {"123456789012345678901234567890", "123456789012345680000000000000"},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"inf", std::nullopt},
      {"Infinity", std::nullopt},
      {"-INF", std::nullopt},
      {"NaN", std::nullopt},
      {"1,5", std::nullopt},
      {"0x1A", std::nullopt},
      {"1 000", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      // The grammar, both ways.
      {"1.e5", "100000"},
      {"-.5E+1", "-5"},
      {"12.34e-1", "1.234"},
      {"0.000", "0"},
      {"-0.0e7", "-0"},
      {"0e999999999999999999999", "0"},
      {"1e99999999999999999999", std::nullopt},
      {"1e-99999999999999999999", "0"},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1_000", std::nullopt},
      {"++1", std::nullopt},
      {"1e5.0", std::nullopt},
      {"infinit", std::nullopt},
      {"nan(1)", std::nullopt},
      {"1d", std::nullopt},
      {"1f", std::nullopt},
      {"0b1", std::nullopt},
      // Rounding at the edges of the format.
      {"1.7976931348623157e308",
       std::string("17976931348623157") + std::string(292, '0')},
      {"1.8e308", std::nullopt},
      {"5e-324", std::string("0.") + std::string(323, '0') + "5"},
      {"2.4703282292062327e-324", "0"},  // just below half the smallest: rounds to 0
      {"2.4703282292062328e-324", std::string("0.") + std::string(323, '0') + "5"},
      {"9007199254740993", "9007199254740992"},  // tie to even
      {"0.30000000000000004", "0.30000000000000004"},
      {"100", "100"},
      {"-123.456", "-123.456"},
      // White_Space around the digits, in UTF-8.
      {"\t\n\v\f\r 7 \r\n", "7"},
      {"\xC2\xA0" "8" "\xC2\x85", "8"},
      {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A" "9" "\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF", "9"},
      {"\xE2\x81\x9F" "10" "\xE3\x80\x80", "10"},
      {"\xE2\x80\x8B" "11", std::nullopt},  // U+200B is not White_Space
      {"1" "\xC2\xA0" "2", std::nullopt},
      // A cut-off sequence is no White_Space and takes no digit with it.
      {"\xE2\x80" "57", std::nullopt},
      {"1" "\xE2\x80" "5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_number(c.stored), c.cell) << "stored: " << c.stored;
    EXPECT_EQ(converted_number(c.stored), c.cell) << "stored: " << c.stored;
  }
}

// The short cut for plain decimals must give exactly what the conversion
// gives, at every length it accepts and just past it.
TEST(NumberCells, PlainDecimalsMatchTheConversion) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&](std::uint64_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % bound;
  };
  for (int i = 0; i < 50000; ++i) {
    std::string text;
    const std::uint64_t sign = next(4);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    for (std::uint64_t n = next(19); n > 0; --n) text += static_cast<char>('0' + (next(3) == 0 ? 0 : next(10)));
    if (next(3) != 0) {
      text += '.';
      for (std::uint64_t n = next(19); n > 0; --n) text += static_cast<char>('0' + (next(3) == 0 ? 0 : next(10)));
    }
    EXPECT_EQ(cell_number(text), converted_number(text)) << "stored: " << text;
  }
}

TEST(NumberCells, ShortestDigitsReadBackAsTheSameValue) {
  const double values[] = {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-5, 6.02214076e23, 1e22, 1e23,
                           4.35, 0.000123, 123456.789, 2.2250738585072014e-308, 1e-5};
  for (const double value : values) {
    for (const double signed_value : {value, -value}) {
      std::string digits;
      append_shortest_decimal(digits, signed_value);
      EXPECT_EQ(digits.find_first_of("eE"), std::string::npos) << digits;
      EXPECT_EQ(parse_decimal_number(digits), signed_value) << digits;
    }
  }
}

TEST(NumberCells, NegativeZeroKeepsItsSign) {
  const std::optional<double> value = parse_decimal_number("-0.0");
  ASSERT_TRUE(value);
  EXPECT_TRUE(std::signbit(*value));
}

TEST(TrimWhiteSpace, KeepsInnerSpaceAndOtherCharacters) {
  EXPECT_EQ(trim_white_space("  a b  "), "a b");
  EXPECT_EQ(trim_white_space("\xE3\x80\x80"), "");
  EXPECT_EQ(trim_white_space("x\xE2\x80\x8B"), "x\xE2\x80\x8B");
  EXPECT_EQ(trim_white_space("\xC2\xA1"), "\xC2\xA1");  // U+00A1 is not White_Space
  // Invalid UTF-8: the two bytes that would begin U+2000..U+200A, then ASCII.
  EXPECT_EQ(trim_white_space("\xE2\x80" "a"), "\xE2\x80" "a");
  EXPECT_EQ(trim_white_space("a\xE2\x80" "b"), "a\xE2\x80" "b");
}

}  // namespace
}  // namespace quillory
