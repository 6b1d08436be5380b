/*
 * Checks isolated_name against a table of names. Plain, empty and right-to-left names come back
 * unchanged between the marks. The name's own isolates are balanced, and breaks become their
 * symbols. Replacement characters and bytes that are not UTF-8 pass through.
 */
#include "shell/isolated_name.h"

#include <gtest/gtest.h>

namespace quillory::shell {
namespace {

struct IsolateCase {
  const char* label;
  std::string_view name;
  std::string_view shown;  // between the marks around the name
};

void PrintTo(const IsolateCase& c, std::ostream* os) { *os << c.label; }

class IsolatedName : public ::testing::TestWithParam<IsolateCase> {};

TEST_P(IsolatedName, SetsTheNameApartAndKeepsItsOwnMarksInside) {
  const IsolateCase& c = GetParam();
  // Every case also checks the outer U+2068 and U+2069 that wrap the shown text.
  EXPECT_EQ(isolated_name(c.name), "\u2068" + std::string(c.shown) + "\u2069");
}

// Two cases trace the balancing. In one, U+2066 and U+2068 are left open, so two U+2069 are added
// before the final mark. In the other, only the first of three U+2069 matches the open U+2067 and
// the rest are dropped. A carriage return followed by a line feed gives two symbols.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsolatedName,
    ::testing::Values(
        IsolateCase{"plain name", "people.csv", "people.csv"},
        IsolateCase{"empty name", "", ""},
        IsolateCase{"right-to-left name", "\u05E9\u05DC\u05D5\u05DD.txt",
                    "\u05E9\u05DC\u05D5\u05DD.txt"},
        // The override ends with the isolate; nothing needs taking out.
        IsolateCase{"override left open", "x\u202Eabc.txt", "x\u202Eabc.txt"},
        IsolateCase{"stray closing mark", "x\u2069\u202Eabc.txt", "x\u202Eabc.txt"},
        IsolateCase{"isolates of its own, balanced", "a\u2067b\u2069c", "a\u2067b\u2069c"},
        IsolateCase{"isolates left open are closed", "\u2066a\u2068b",
                    "\u2066a\u2068b\u2069\u2069"},
        IsolateCase{"closing marks beyond its own", "\u2067a\u2069\u2069\u2069b",
                    "\u2067a\u2069b"},
        IsolateCase{"line feed and carriage return", "a\nb\r\nc", "a\u240Ab\u240D\u240Ac"},
        IsolateCase{"other paragraph and line breaks",
                    "a\x1C" "b\u0085c\u2028d\u2029e", "a\u2424b\u2424c\u2424d\u2424e"},
        IsolateCase{"replacement characters stay", "Adressen f\uFFFDr.fp5",
                    "Adressen f\uFFFDr.fp5"},
        IsolateCase{"bytes that are not UTF-8 pass as they are", "a\xFF\xE2\x81",
                    "a\xFF\xE2\x81"}));

}  // namespace
}  // namespace quillory::shell
