/*
 * Checks run_error_text on both kinds of RunError. An Io error shows as the path, a colon and the
 * system's text with its error number, and a Message comes back unchanged.
 */
#include "run/run_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quillory {
namespace {

struct ErrorCase {
  const char* label;
  RunError error;
  std::string expected;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

class RunErrorText : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RunErrorText, ShowsPathColonAndSystemText) {
  EXPECT_EQ(run_error_text(GetParam().error), GetParam().expected);
}

// Builds system-category codes from errno values, the kind filesystem calls report.
std::error_code os(int code) { return {code, std::system_category()}; }

// A generic-category errc gives the same text as the system one, and each invalid path byte
// becomes its own replacement character. Spaces stay unquoted, and a message keeps even its
// leading spaces and final newline.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunErrorText,
    ::testing::Values(
        ErrorCase{"missing", RunError::io("/in/gone.fp5", os(ENOENT)),
                  "/in/gone.fp5: No such file or directory (os error 2)"},
        ErrorCase{"denied", RunError::io("/locked/report.json", os(EACCES)),
                  "/locked/report.json: Permission denied (os error 13)"},
        ErrorCase{"generic_category_same_text",
                  RunError::io("out", std::make_error_code(std::errc::not_a_directory)),
                  "out: Not a directory (os error 20)"},
        ErrorCase{"invalid_utf8_path", RunError::io("/in/\xFF\xFEx.fp5", os(EISDIR)),
                  "/in/\xEF\xBF\xBD\xEF\xBF\xBDx.fp5: Is a directory (os error 21)"},
        ErrorCase{"path_with_spaces_not_quoted", RunError::io("/my data/a b.fp5", os(ENOENT)),
                  "/my data/a b.fp5: No such file or directory (os error 2)"},
        ErrorCase{"message_unchanged", RunError::message("  /dev/null is neither a file nor a directory\n"),
                  "  /dev/null is neither a file nor a directory\n"}),
    [](const auto& tc) { return std::string(tc.param.label); });

}  // namespace
}  // namespace quillory
