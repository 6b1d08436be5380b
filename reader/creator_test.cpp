/*
 * Builds zero-filled files of a chosen size, writes a length byte and text from offset 541, and
 * checks which of them read_creator accepts.
 */
#include "reader/creator.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace quillory::reader {
namespace {

struct CreatorCase {
  const char* name;
  std::vector<std::uint8_t> area;  // written from offset 541
  std::size_t file_size;
  std::optional<std::string> expected;
  friend std::ostream& operator<<(std::ostream& os, const CreatorCase& c) { return os << c.name; }
};

class CreatorTest : public testing::TestWithParam<CreatorCase> {};

TEST_P(CreatorTest, ReadsOnlyAPrintableTextThatFits) {
  const CreatorCase& c = GetParam();
  std::vector<std::uint8_t> bytes(c.file_size, 0);
  // Bytes past the end of the file are dropped, which cuts the text short in the size cases.
  for (std::size_t i = 0; i < c.area.size() && 541 + i < bytes.size(); ++i) bytes[541 + i] = c.area[i];
  EXPECT_EQ(read_creator(bytes), c.expected);
}

// The length byte comes first, then the text; the length need not match the text size.
std::vector<std::uint8_t> area(std::uint8_t length, std::string_view text) {
  std::vector<std::uint8_t> bytes(1 + text.size(), length);
  std::copy(text.begin(), text.end(), bytes.begin() + 1);
  return bytes;
}

// Length 5 at offset 541 with its text ends at 541 + 1 + 5 = 547, so a 547-byte file fits it and a
// 546-byte one does not. A 541-byte file lacks the length byte itself. 0x7F, control bytes and
// bytes from 0x80 are refused, while space and tilde are the printable bounds.
INSTANTIATE_TEST_SUITE_P(
    Areas, CreatorTest,
    testing::Values(
        CreatorCase{"Tools", area(5, "Tools"), 1024, "Tools"},
        CreatorCase{"LengthCountsNotTheFollowingBytes", area(3, "Pro 5.0"), 1024, "Pro"},
        CreatorCase{"Longest", area(63, std::string(63, '~')), 1024, std::string(63, '~')},
        CreatorCase{"EndsExactlyAtTheEnd", area(5, "Tools"), 547, "Tools"},
        CreatorCase{"ZeroLength", area(0, "Tools"), 1024, std::nullopt},
        CreatorCase{"LengthSixtyFour", area(64, std::string(64, 'a')), 1024, std::nullopt},
        CreatorCase{"RunsPastTheEnd", area(5, "Tools"), 546, std::nullopt},
        CreatorCase{"NoLengthByte", area(5, "Tools"), 541, std::nullopt},
        CreatorCase{"Nul", area(3, std::string_view("a\0b", 3)), 1024, std::nullopt},
        CreatorCase{"Delete", area(3, "a\x7F" "b"), 1024, std::nullopt},
        CreatorCase{"Control", area(3, "a\nb"), 1024, std::nullopt},
        CreatorCase{"HighByte", area(3, "a\x8E" "b"), 1024, std::nullopt},
        CreatorCase{"SpacesAndTilde", area(3, " ~ "), 1024, " ~ "}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace quillory::reader
