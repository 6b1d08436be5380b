/*
 * Checks lossy_utf8 and is_valid_utf8 against a table of byte strings, each paired with the output
 * expected when every maximal ill-formed subsequence becomes one U+FFFD, then checks that
 * path_display_text adds no quotation marks.
 */
#include "run/path_text.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

struct LossyCase {
  const char* label;
  std::string input;
  std::string expected;
};

void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.label; }

// Builds `count` replacement characters in a row, so r(3) is three U+FFFD sequences of three bytes
// each.
std::string r(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kFffd;
  return text;
}

class LossyUtf8 : public ::testing::TestWithParam<LossyCase> {};

TEST_P(LossyUtf8, ReplacesEachMaximalInvalidSequenceOnce) {
  const LossyCase& c = GetParam();
  EXPECT_EQ(lossy_utf8(c.input), c.expected);
  // In these cases the input is valid exactly when nothing was replaced, so one expected string
  // checks both functions.
  EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
}

// Traced through sequence_length: 0xE2 0x80 'x' stops at 'x' with bad = 2, so one U+FFFD; 0xE0
// 0x80 0xAF fails its second byte against the raised low bound 0xA0, so bad = 1, and each of the
// two stray continuation bytes adds one more, three in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, LossyUtf8,
    ::testing::Values(
        LossyCase{"ascii", "/data/a.fp5", "/data/a.fp5"},
        LossyCase{"two_byte", "caf\xC3\xA9", "caf\xC3\xA9"},
        LossyCase{"three_byte", "\xE2\x80\x94", "\xE2\x80\x94"},
        LossyCase{"four_byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        LossyCase{"lone_high_byte", "a\xFF" "b", "a" + r(1) + "b"},
        LossyCase{"two_stray_bytes", "\xFF\xFE", r(2)},
        LossyCase{"lone_continuation", "\x80x", r(1) + "x"},
        LossyCase{"truncated_three_byte_is_one", "\xE2\x80x", r(1) + "x"},
        LossyCase{"truncated_four_byte_is_one", "\xF0\x9F\x98", r(1)},
        LossyCase{"overlong_two_byte", "\xC0\xAF", r(2)},
        LossyCase{"overlong_three_byte", "\xE0\x80\xAF", r(3)},
        LossyCase{"surrogate", "\xED\xA0\x80", r(3)},
        LossyCase{"above_unicode", "\xF4\x90\x80\x80", r(4)},
        LossyCase{"lead_then_ascii", "\xC3" "A", r(1) + "A"},
        LossyCase{"invalid_in_middle_of_path", "/in/\xE9t\xE9.fp5", "/in/" + r(1) + "t" + r(1) + ".fp5"}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(PathDisplayText, ShowsPathBytesWithReplacementAndNoQuotes) {
  EXPECT_EQ(path_display_text(std::filesystem::path("/tmp/x \"y\"/\xFF.fp5")),
            "/tmp/x \"y\"/" + r(1) + ".fp5");
}

}  // namespace
}  // namespace quillory
