/*
 * Tests the before and after halves of the integrity check on a temporary input. The parameterized
 * suite creates a file or a folder and takes the first digest. It then alters the input as the
 * case says and compares the whole record. Two more tests cover a missing path and a file with
 * every permission bit cleared.
 */
#include "shell/integrity.h"

#include <gtest/gtest.h>

#include "run/testing/temp_folder.h"
#include "shell/testing/as_other_user.h"

namespace quillory::shell {
namespace {

using quillory::testing::TempFolder;
using quillory::testing::write_file;

// These are the digests expected for the input as first written (empty) and as rewritten to abc in
// the changed case.
const std::string kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

IntegrityRecord compared(std::string before, std::string after, bool verified) {
  return {"SHA-256", std::move(before), std::move(after), verified, std::nullopt};
}
// The text must match kIntegritySkippedText exactly, because records compare with the defaulted
// equality over every field.
IntegrityRecord skipped() {
  return {"SHA-256", "", "",  false,
          "Input is a folder \u2014 per-file checks are done by the tool itself."};
}

// What happens to the input between the two halves.
enum class During { kNothing, kChanged, kRemoved, kReplacedByFolder };

struct ShapeCase {
  const char* label;
  bool input_is_file;
  During during;
  IntegrityRecord record;
};

// This makes test output name each case by its label.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class IntegrityShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(IntegrityShapes, RecordAfterTheRun) {
  const ShapeCase& c = GetParam();
  TempFolder temp;
  const auto input = temp / "input.fp5";
  if (c.input_is_file) {
    write_file(input, "");
  } else {
    std::filesystem::create_directory(input);
  }
  // The first digest is taken before the case alters the input, just as a run would.
  auto before = integrity_before(input);
  switch (c.during) {
    case During::kNothing: break;
    case During::kChanged: write_file(input, "abc"); break;
    case During::kRemoved: std::filesystem::remove(input); break;
    case During::kReplacedByFolder:
      // The file is removed first so that a folder can be created at the same path.
      std::filesystem::remove(input);
      std::filesystem::create_directory(input);
      break;
  }
  EXPECT_EQ(integrity_after(input, std::move(before)), c.record);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, IntegrityShapes,
    ::testing::Values(
        ShapeCase{"unchanged empty file", true, During::kNothing,
                  compared(kEmptyDigest, kEmptyDigest, true)},
        ShapeCase{"changed during the run", true, During::kChanged,
                  compared(kEmptyDigest, kAbcDigest, false)},
        ShapeCase{"removed during the run", true, During::kRemoved, skipped()},
        ShapeCase{"replaced by a folder", true, During::kReplacedByFolder, skipped()},
        ShapeCase{"a folder", false, During::kNothing, skipped()}));

TEST(Integrity, AMissingInputHasNoFirstDigest) {
  TempFolder temp;
  EXPECT_EQ(integrity_before(temp / "missing"), std::nullopt);
  EXPECT_EQ(integrity_after(temp / "missing", std::nullopt), skipped());
}

TEST(Integrity, UnreadableBeforeIsSkippedUnreadableAfterHasNoSecondDigest) {
  TempFolder temp;
  const auto input = temp / "input.fp5";
  write_file(input, "abc");
  // No permission bits are left, so reading the file should fail for the user that
  // holds_as_other_user runs the checks as.
  std::filesystem::permissions(input, std::filesystem::perms::none);
  const bool holds = testing::holds_as_other_user([&] {
    // kAbcDigest is passed as if a first digest existed, so the comparison path runs with an
    // unreadable file and yields an empty second digest and false.
    return !integrity_before(input) &&
           integrity_after(input, kAbcDigest) == compared(kAbcDigest, "", false);
  });
  EXPECT_TRUE(holds);
}

}  // namespace
}  // namespace quillory::shell
