/*
 * Checks the two parsers with value-parameterized tests. Each case is paired with its expected
 * result and printed by its label or text, so a failure names the case. The argument cases pin
 * down quirks such as the last occurrence winning, an option name being taken as a value, and a
 * trailing option clearing an earlier value.
 */
#include "run/run_args.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Args = std::vector<std::string>;
// Equals std::numeric_limits<std::uint64_t>::max(), spelled out to match the longest count that is
// accepted.
constexpr std::uint64_t kMax = 18446744073709551615u;

struct CountCase {
  const char* text;
  std::optional<std::uint64_t> expected;
};

// Without these overloads, gtest would print each case as raw bytes; this prints the input text
// instead.
void PrintTo(const CountCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseRowCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ParseRowCount, AcceptsOnlyPlusAndDigitsWithinRange) {
  EXPECT_EQ(parse_row_count(GetParam().text), GetParam().expected) << GetParam().text;
}

// Leading zeros are accepted even beyond twenty digits, because the value stays zero while they
// are read. One past the maximum, a minus sign, surrounding spaces, a lone plus, two pluses and
// non-ASCII bytes all give no count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRowCount,
    ::testing::Values(CountCase{"5", 5}, CountCase{"+5", 5}, CountCase{"007", 7},
                      CountCase{"0", 0}, CountCase{"18446744073709551615", kMax},
                      CountCase{"000018446744073709551615", kMax},
                      CountCase{"18446744073709551616", std::nullopt},
                      CountCase{"99999999999999999999", std::nullopt},
                      CountCase{"-5", std::nullopt}, CountCase{"5x", std::nullopt},
                      CountCase{"", std::nullopt}, CountCase{"+", std::nullopt},
                      CountCase{"-", std::nullopt}, CountCase{" 5", std::nullopt},
                      CountCase{"5 ", std::nullopt}, CountCase{"++5", std::nullopt},
                      CountCase{"\xD9\xA5", std::nullopt}));

struct ArgsCase {
  const char* label;
  Args args;
  RunArgs expected;
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.label; }

class ParseRunArgs : public ::testing::TestWithParam<ArgsCase> {};

// Some argument lists start with the program name and a switch, which are skipped as unknown
// entries.
TEST_P(ParseRunArgs, FindsTheFourOptionsAnywhere) {
  EXPECT_EQ(parse_run_args(GetParam().args), GetParam().expected);
}

// A RunArgs holding the three paths used by most cases, plus an optional row count.
RunArgs full(std::optional<std::uint64_t> rows = std::nullopt) {
  return RunArgs{"in.fp5", "r.json", "out", rows};
}

// The cases show that: entries not matching an option exactly are skipped without consuming a
// value; a bad or missing count leaves preview_rows empty; and values, even empty or option-like
// ones, are kept verbatim. The final lambda names each case by its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRunArgs,
    ::testing::Values(
        ArgsCase{"only_switch", {"quillory-gui", "--rescue-run"}, {}},
        ArgsCase{"complete",
                 {"quillory-gui", "--rescue-run", "--input", "in.fp5", "--report", "r.json",
                  "--export-dir", "out"},
                 full()},
        ArgsCase{"any_order_with_strays",
                 {"--export-dir", "out", "stray", "--preview-rows", "+5", "--report", "r.json",
                  "-x", "--input", "in.fp5"},
                 full(5)},
        ArgsCase{"preview_rows_last_is_export_run",
                 {"--input", "in.fp5", "--report", "r.json", "--export-dir", "out",
                  "--preview-rows"},
                 full()},
        ArgsCase{"trailing_option_drops_earlier_value",
                 {"--preview-rows", "5", "--input", "in.fp5", "--report", "r.json",
                  "--export-dir", "out", "--preview-rows"},
                 full()},
        ArgsCase{"bad_count_is_export_run",
                 {"--preview-rows", "-5", "--input", "in.fp5", "--report", "r.json",
                  "--export-dir", "out"},
                 full()},
        ArgsCase{"option_name_taken_as_value",
                 {"--input", "--report", "r.json", "--export-dir", "out"},
                 RunArgs{"--report", std::nullopt, "out", std::nullopt}},
        ArgsCase{"last_one_wins",
                 {"--input", "first.fp5", "--input", "in.fp5", "--report", "r.json",
                  "--export-dir", "out"},
                 full()},
        ArgsCase{"trailing_input_is_absent",
                 {"--input", "in.fp5", "--report", "r.json", "--export-dir", "out", "--input"},
                 RunArgs{std::nullopt, "r.json", "out", std::nullopt}},
        ArgsCase{"other_spellings_ignored",
                 {"--INPUT", "a", "--input=in.fp5", "-input", "b", "--Report", "c",
                  "--export_dir", "d", "--preview-rows=5"},
                 {}},
        ArgsCase{"values_kept_verbatim",
                 {"--input", " \"spaced path\" ", "--report", "", "--export-dir", "./a/../b/"},
                 RunArgs{" \"spaced path\" ", "", "./a/../b/", std::nullopt}},
        ArgsCase{"value_of_switch_is_value",
                 {"--input", "--rescue-run", "--report", "--export-dir", "--export-dir", "out"},
                 RunArgs{"--rescue-run", "--export-dir", "out", std::nullopt}}),
    [](const auto& tc) { return std::string(tc.param.label); });

// run_request_from copies preview_rows across and refuses the request if any of the three paths is
// absent.
TEST(RunRequestFrom, NeedsAllThreePaths) {
  EXPECT_EQ(run_request_from(full(7)),
            (RunRequest{7, "in.fp5", "r.json", "out"}));
  EXPECT_FALSE(run_request_from(RunArgs{std::nullopt, "r", "o", 1}));
  EXPECT_FALSE(run_request_from(RunArgs{"i", std::nullopt, "o", 1}));
  EXPECT_FALSE(run_request_from(RunArgs{"i", "r", std::nullopt, 1}));
  // An empty text is a value, not a missing option.
  EXPECT_TRUE(run_request_from(RunArgs{"", "", "", std::nullopt}));
}

}  // namespace
}  // namespace quillory
