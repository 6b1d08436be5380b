/*
 * Checks both end summaries against a table of cases. Each case builds a request and a summary
 * from its counts and expects the exact text, or none, from each function. The cases cover
 * partial, full, zero and empty runs, preview runs, and runs with files saved in part. In every
 * case at most one of the two functions returns text.
 */
#include "run/run_summaries.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

constexpr std::string_view kNothingSaved =
    "Nothing was saved: no file could be recovered and written to the folder you chose. Your "
    "original has not been touched.";

// partly_saved comes last and has a default, so most cases can leave it out.
struct SummaryCase {
  std::optional<std::uint64_t> preview_rows;
  std::uint64_t total;
  std::uint64_t recovered;
  std::optional<std::string> saved;
  std::optional<std::string> nothing;
  std::uint64_t partly_saved = 0;  // of the failed files
};

// Names each case in test output by its counts and whether it is a preview.
void PrintTo(const SummaryCase& c, std::ostream* os) {
  *os << c.recovered << " of " << c.total << ", " << c.partly_saved << " in part"
      << (c.preview_rows ? ", preview" : "");
}

class Summaries : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summaries, SpeakOnlyForExportRunsThatMissedFiles) {
  const SummaryCase& c = GetParam();
  RunRequest request;
  request.preview_rows = c.preview_rows;
  RunSummary summary;
  summary.total = c.total;
  summary.recovered = c.recovered;
  // failed is filled to keep the summary consistent, but neither function reads it.
  summary.failed = c.total - c.recovered;
  summary.partly_saved = c.partly_saved;
  EXPECT_EQ(saved_summary(request, summary), c.saved);
  EXPECT_EQ(nothing_saved_summary(request, summary), c.nothing);
}

// Held as a std::string so that cases can put it in their optional<string> field.
const std::string kNothing(kNothingSaved);
// The preview cases with 5 and with 0 rows show that any row count that is present, even zero,
// silences both summaries.
INSTANTIATE_TEST_SUITE_P(
    Cases, Summaries,
    ::testing::Values(
        SummaryCase{std::nullopt, 3, 1,
                    "Saved 1 of 3 files. 2 could not be recovered or saved; the report says why "
                    "for each. Your originals have not been touched.",
                    std::nullopt},
        SummaryCase{std::nullopt, 12000, 11999,
                    "Saved 11999 of 12000 files. 1 could not be recovered or saved; the report "
                    "says why for each. Your originals have not been touched.",
                    std::nullopt},
        SummaryCase{std::nullopt, 2, 2, std::nullopt, std::nullopt},
        SummaryCase{std::nullopt, 2, 0, std::nullopt, kNothing},
        SummaryCase{std::nullopt, 0, 0, std::nullopt, kNothing},
        SummaryCase{5, 3, 1, std::nullopt, std::nullopt},
        SummaryCase{0, 2, 0, std::nullopt, std::nullopt},
        SummaryCase{5, 0, 0, std::nullopt, std::nullopt},
        // Files with exports on disk are never "nothing saved".
        SummaryCase{std::nullopt, 1, 0,
                    "Saved 0 of 1 files in full and 1 in part. 1 could not be recovered or saved "
                    "in full; the report says why for each and lists what was written. Your "
                    "originals have not been touched.",
                    std::nullopt, 1},
        SummaryCase{std::nullopt, 4, 1,
                    "Saved 1 of 4 files in full and 2 in part. 3 could not be recovered or saved "
                    "in full; the report says why for each and lists what was written. Your "
                    "originals have not been touched.",
                    std::nullopt, 2},
        SummaryCase{5, 1, 0, std::nullopt, std::nullopt, 1}));

}  // namespace
}  // namespace quillory
