/*
 * Checks file_report_from against spelled-out note texts. A parameterised suite runs each
 * rejection status through both values of source_modified and compares every field of the entry.
 * Separate tests cover a failed save that left exports behind, and a recovered file whose notes
 * lose only the untouched-original note when the source changed.
 */
#include "run/file_report.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// Written-out copies of the texts:: notes and limitations the code fills in, so a changed wording
// fails these tests: kO, kP and kL for a protected file, kX with kO for an unsupported one, and
// kH, kR and kN for a failed one.
const std::string kO = "Your original file was opened read-only and left exactly as it was.";
const std::string kP =
    "No password was tried and nothing was bypassed \xE2\x80\x94 recovery tools in this suite "
    "never crack protection.";
const std::string kL =
    "No readable field definitions or records were found: the file may be password-protected or "
    "encrypted, or too damaged to read. If you know a password, opening the file in FileMaker "
    "and removing the password first would let this tool try again.";
const std::string kX = "No export was written for this file.";
const std::string kH = "Malformed or hostile input was rejected without panic.";
const std::string kR = "Original source file was opened read-only.";
const std::string kN = "No recovery attempted after validation failure.";

using Texts = std::vector<std::string>;

// One rejection and the status, family, creator, notes and limitations its entry should carry.
struct RejectionCase {
  const char* label;
  FileRejection rejection;
  FileStatus status;
  std::optional<std::string_view> family;
  std::optional<std::string> creator;
  Texts notes;
  Texts limitations;
};

// Lets gtest name a failing parameter by its label.
void PrintTo(const RejectionCase& c, std::ostream* os) { *os << c.label; }

class RejectedEntry : public ::testing::TestWithParam<RejectionCase> {};

// Without the note that the original was left as it was, for a file that
// changed while it was read.
Texts without_untouched(Texts notes) {
  std::erase(notes, kO);
  return notes;
}

TEST_P(RejectedEntry, CarriesTheFixedNotesOfItsStatus) {
  const RejectionCase& c = GetParam();
  // Each case runs twice, so a modified source may change only the notes.
  for (const bool modified : {false, true}) {
    SCOPED_TRACE(modified ? "source modified" : "source unchanged");
    const FileReport entry = file_report_from("/in/x.fp5", FileOutcome(c.rejection), modified);
    EXPECT_EQ(entry.source_path, "/in/x.fp5");
    EXPECT_EQ(entry.source_modified, modified);
    EXPECT_EQ(entry.status, c.status);
    EXPECT_EQ(entry.family, c.family);
    EXPECT_EQ(entry.creator, c.creator);
    EXPECT_TRUE(entry.tables.empty());
    // For the failed case, whose notes hold no kO, both runs expect the same notes.
    EXPECT_EQ(entry.integrity_notes, modified ? without_untouched(c.notes) : c.notes);
    EXPECT_EQ(entry.limitations, c.limitations);
    EXPECT_EQ(entry.error, c.rejection.message);
    // None of these rejections sets saved, so no export path may appear.
    EXPECT_FALSE(entry.xlsx_path || entry.json_path || entry.schema_path);
  }
}

using S = FileRejection::Status;
// The fourth argument names each instance after its label, which must hold only letters, digits
// and underscores to be a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedEntry,
    ::testing::Values(
        RejectionCase{"protected", {S::protected_, FamilyCode::older, "Pro 5.0", "locked"},
                      FileStatus::protected_, kOlderFamilyText, "Pro 5.0", {kO, kP}, {kL}},
        RejectionCase{"unsupported_newer", {S::unsupported, FamilyCode::newer, "Pro 7.0", "newer"},
                      FileStatus::unsupported, kNewerFamilyText, "Pro 7.0", {kX, kO}, {"newer"}},
        RejectionCase{"unsupported_extension", {S::unsupported, FamilyCode::none, std::nullopt, "ext"},
                      FileStatus::unsupported, std::nullopt, std::nullopt, {kX, kO}, {"ext"}},
        RejectionCase{"failed", {S::failed, FamilyCode::none, std::nullopt, "short"},
                      FileStatus::failed, std::nullopt, std::nullopt, {kH, kR}, {kN}}),
    [](const auto& tc) { return std::string(tc.param.label); });

// A failed save hands over what rejection.saved holds: here one table and the xlsx path, while
// json and schema stay unset and the message becomes the error unchanged.
TEST(RejectedEntry, FailedSaveKeepsThePathsOfWhatWasSaved) {
  FileRejection rejection{S::failed, FamilyCode::none, std::nullopt, "/out/.a.json.partial: full"};
  rejection.saved.tables = {TableReport{"Table", {}, {}, "/out/a.csv", 2, 3}};
  rejection.saved.xlsx_path = "/out/a.xlsx";
  const FileReport entry = file_report_from("/in/a.fp5", FileOutcome(rejection), false);
  EXPECT_EQ(entry.status, FileStatus::failed);
  EXPECT_EQ(entry.error, "/out/.a.json.partial: full");
  EXPECT_EQ(entry.integrity_notes, (Texts{kH, kR}));
  EXPECT_EQ(entry.limitations, (Texts{kN}));
  EXPECT_EQ(entry.tables, rejection.saved.tables);
  EXPECT_EQ(entry.xlsx_path, rejection.saved.xlsx_path);
  EXPECT_FALSE(entry.json_path || entry.schema_path);
}

TEST(RecoveredEntry, SaysTheOriginalWasLeftAsItWasOnlyWhenItDidNotChange) {
  RecoveredFile file;
  // kO sits between two other notes, so the modified run also checks that the rest keep their
  // order.
  file.integrity_notes = {"Read as fp3.", kO, "Decoded from MacRoman."};
  for (const bool modified : {false, true}) {
    SCOPED_TRACE(modified ? "source modified" : "source unchanged");
    const FileReport entry = file_report_from("/in/a.fp3", FileOutcome(file), modified);
    const Texts without = {"Read as fp3.", "Decoded from MacRoman."};
    EXPECT_EQ(entry.integrity_notes, modified ? without : file.integrity_notes);
  }
}

// family is left at RecoveredFile's default, which this test expects to name the older family.
TEST(RecoveredEntry, TakesEverythingFromTheRecoveredFile) {
  RecoveredFile file;
  file.tables = {TableReport{"Table", {}, {}, "/out/a.csv", 2, 3}};
  file.integrity_notes = {"note"};
  file.limitations = {"limit"};
  file.creator = "Pro 3.0";
  file.xlsx_path = "/out/a.xlsx";
  file.json_path = "/out/a.json";
  file.schema_path = "/out/a.SCHEMA.txt";
  const FileReport entry = file_report_from("/in/a.fp3", FileOutcome(file), false);
  EXPECT_EQ(entry.status, FileStatus::recovered);
  EXPECT_EQ(entry.family, kOlderFamilyText);
  EXPECT_EQ(entry.creator, "Pro 3.0");
  EXPECT_EQ(entry.tables, file.tables);
  EXPECT_EQ(entry.integrity_notes, file.integrity_notes);
  EXPECT_EQ(entry.limitations, file.limitations);
  // A recovered entry never carries an error.
  EXPECT_FALSE(entry.error);
  EXPECT_EQ(entry.xlsx_path, file.xlsx_path);
  EXPECT_EQ(entry.json_path, file.json_path);
  EXPECT_EQ(entry.schema_path, file.schema_path);
  EXPECT_FALSE(entry.source_modified);
}

}  // namespace
}  // namespace quillory
