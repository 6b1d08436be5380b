/*
 * Pins fill_arg_template's one-pass behavior with a table of elements and inputs, holding the
 * report and export folder fixed. It also checks that build_run_args keeps one output per template
 * element in order, including for an empty template.
 */
#include "shell/run_template.h"

#include <gtest/gtest.h>

namespace quillory::shell {
namespace {

struct FillCase {
  const char* element;
  const char* input;
  const char* expected;
};

// Lets gtest label a failing case by its element and input.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.element << " / " << c.input; }

class FillArgTemplate : public ::testing::TestWithParam<FillCase> {};

// Report "R" and export folder "E" throughout.
TEST_P(FillArgTemplate, OnePassFromLeftToRight) {
  const FillCase& c = GetParam();
  EXPECT_EQ(fill_arg_template(c.element, c.input, "R", "E"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillArgTemplate,
    ::testing::Values(
        FillCase{"{input}", "/in/a.fp5", "/in/a.fp5"},
        FillCase{"{report}", "I", "R"},
        FillCase{"{exportDir}", "I", "E"},
        FillCase{"--input", "I", "--input"},
        FillCase{"", "I", ""},
        FillCase{"{input}{input}-{report}:{exportDir}", "I", "II-R:E"},
        FillCase{"{in{input}put}", "I", "{inIput}"},
        FillCase{"{{input}}", "I", "{I}"},
        FillCase{"{input", "I", "{input"},
        FillCase{"{Input}", "I", "{Input}"},
        // An inserted text is never searched again.
        FillCase{"{input}", "/in/orders {exportDir}.fp5", "/in/orders {exportDir}.fp5"},
        FillCase{"{input}", "{report} and {input}", "{report} and {input}"},
        // Nothing is quoted or trimmed.
        FillCase{"{input}", "  /with space/\"q\" ", "  /with space/\"q\" "},
        FillCase{"{input}", "", ""}));

TEST(BuildRunArgs, OneElementPerTemplateElement) {
  const std::vector<std::string> preview = {"--input",      "{input}",      "--report",
                                            "{report}",     "--export-dir", "{exportDir}",
                                            "--preview-rows", "5"};
  const std::vector<std::string> expected = {"--input",      "/in/orders {exportDir}.fp5",
                                             "--report",     "/w/recovery-report.json",
                                             "--export-dir", "",
                                             "--preview-rows", "5"};
  // An empty export folder fills {exportDir} with empty text and leaves an empty argument in place
  // rather than dropping it.
  EXPECT_EQ(build_run_args(preview, "/in/orders {exportDir}.fp5", "/w/recovery-report.json", ""),
            expected);
  EXPECT_TRUE(build_run_args({}, "I", "R", "E").empty());
}

}  // namespace
}  // namespace quillory::shell
