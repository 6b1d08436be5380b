/*
 * Tests the decoder: sample high bytes against expected characters, all 128 high bytes giving
 * distinct multibyte characters, low bytes copying with NUL dropped or kept, special bytes at
 * every position across the eight-byte path, and appending with and without spare capacity.
 */
#include "reader/macroman.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quillory::reader {
namespace {

// Lets tests write decode({...}) with a byte list.
std::string decode(std::vector<std::uint8_t> bytes) { return decode_macroman(bytes); }

struct HighByteCase {
  std::uint8_t byte;
  const char* utf8;
};

class HighByteTest : public testing::TestWithParam<HighByteCase> {};

TEST_P(HighByteTest, DecodesByTheMacRomanTable) {
  EXPECT_EQ(decode({GetParam().byte}), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HighByteTest,
    testing::Values(HighByteCase{0x80, "\u00C4"}, HighByteCase{0x8E, "\u00E9"},
                    HighByteCase{0xA0, "\u2020"}, HighByteCase{0xA5, "\u2022"},
                    HighByteCase{0xBD, "\u03A9"}, HighByteCase{0xC9, "\u2026"},
                    HighByteCase{0xCA, "\u00A0"}, HighByteCase{0xD2, "\u201C"},
                    HighByteCase{0xDB, "\u20AC"}, HighByteCase{0xDE, "\uFB01"},
                    HighByteCase{0xE0, "\u2021"}, HighByteCase{0xF0, "\uF8FF"},
                    HighByteCase{0xF5, "\u0131"}, HighByteCase{0xF8, "\u00AF"},
                    HighByteCase{0xFF, "\u02C7"}));

TEST(MacRomanTest, HighBytesMapToDistinctNonAsciiCharacters) {
  std::set<std::string> seen;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string text = decode({static_cast<std::uint8_t>(b)});
    ASSERT_GE(text.size(), 2u) << b;
    seen.insert(text);
  }
  // 128 distinct texts show that no two high bytes share a character.
  EXPECT_EQ(seen.size(), 128u);
}

TEST(MacRomanTest, AsciiAndControlBytesCopyAndNulIsDroppedOrKept) {
  std::vector<std::uint8_t> all_low;
  for (int b = 0; b < 0x80; ++b) all_low.push_back(static_cast<std::uint8_t>(b));
  const std::string dropped = decode_macroman(all_low);
  const std::string kept = decode_macroman_raw(all_low);
  // Dropping NUL leaves bytes 1 to 0x7F as they were.
  EXPECT_EQ(dropped, std::string(all_low.begin() + 1, all_low.end()));
  EXPECT_EQ(kept, std::string(all_low.begin(), all_low.end()));
  EXPECT_EQ(decode({0x41, 0x00, 0x42}), "AB");
  EXPECT_EQ(decode({0x00, 0x00}), "");
}

// Long texts take an eight-byte path for plain ASCII; a special byte at any
// position of any length must come out as if decoded byte by byte.
TEST(MacRomanTest, SpecialBytesAtEveryPositionOfLongTexts) {
  for (const std::uint8_t special : {std::uint8_t{0x00}, std::uint8_t{0x8E}, std::uint8_t{0xDB}}) {
    const std::string special_text = decode({special});
    // Lengths up to 40 cover texts under 8 bytes, exact words and an overlapping last word.
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::vector<std::uint8_t> bytes(length, 'x');
        bytes[at] = special;
        const std::string expected =
            std::string(at, 'x') + special_text + std::string(length - at - 1, 'x');
        ASSERT_EQ(decode_macroman(bytes), expected) << int{special} << " " << length << " " << at;
        // The size function must agree with the length of the text produced.
        ASSERT_EQ(macroman_decoded_size(bytes.data(), bytes.size()), expected.size());
      }
    }
  }
}

TEST(MacRomanTest, AppendWritesAfterExistingTextWithOrWithoutSpareRoom) {
  // The five bytes decode to seven: one for each letter, three and two for the high bytes, none
  // for NUL.
  const std::vector<std::uint8_t> bytes = {'a', 0xDB, 0x00, 'b', 0x8E};
  // Spare 0 and 4 are below 15, three per input byte, and take the exact-size path; 100 takes the
  // three-per-byte path.
  for (const std::size_t spare : {std::size_t{0}, std::size_t{4}, std::size_t{100}}) {
    std::string text = "start:";
    text.reserve(text.size() + spare);
    append_macroman(text, bytes.data(), bytes.size());
    EXPECT_EQ(text, "start:a\u20ACb\u00E9") << spare;
  }
}

}  // namespace
}  // namespace quillory::reader
