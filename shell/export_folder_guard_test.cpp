/*
 * Checks the export-folder guard from three sides: the refusal text word for word, the guard run
 * against real folders built in a temporary folder, and the walk over entries fed from a script.
 * The table cases build each kind of folder content, call export_folder_guard with the folder's
 * path, and compare any refusal with export_folder_refusal for the expected name, so the full text
 * is spelled out only once. ScriptedEntries stands in for a directory listing so that unreadable
 * entries, which a real folder cannot be made to give on demand, can be put anywhere in the order.
 */
#include "shell/export_folder_guard.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "run/testing/temp_folder.h"
#include "shell/testing/as_other_user.h"

namespace quillory::shell {
namespace {

using quillory::testing::TempFolder;
using quillory::testing::write_file;
namespace fs = std::filesystem;

// The expected text shows the entry name wrapped in U+2068 and U+2069, inside the curly quotes;
// any change to the wording or the marks shows up here first.
TEST(ExportFolderRefusal, ExactText) {
  EXPECT_EQ(export_folder_refusal("desktop.ini"),
            "That folder already has something in it (for example "
            "\u201c\u2068desktop.ini\u2069\u201d). "
            "Saving here keeps every file already in it: an export whose name is taken is saved "
            "under a numbered name, like \u201cname (2).csv\u201d. Nothing has been changed. "
            "Choose an empty folder \u2014 a brand-new one is perfect \u2014 or confirm you're "
            "happy to save into this one.");
}

// What the export folder holds before the guard looks.
enum class Holds { kNothing, kHiddenOnly, kFile, kSubfolder, kLink, kNotAFolder, kMissing };

// One row of the guard table: what the folder holds, the two flags handed to the guard, and the
// entry the refusal must name.
struct GuardCase {
  const char* label;
  Holds holds;
  bool is_export;
  bool confirmed;
  const char* refused_with;  // the entry named in the refusal; null: passes
};

// Lets googletest name a failing case by its label instead of printing its bytes.
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.label; }

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, PassesOrNamesTheEntry) {
  const GuardCase& c = GetParam();
  TempFolder temp;
  const fs::path folder = temp / "export";
  // A missing folder and a plain file in its place both leave the path unlistable; every other
  // case starts from a real, empty folder.
  if (c.holds != Holds::kMissing && c.holds != Holds::kNotAFolder) fs::create_directory(folder);
  // Each case with contents gets the two dot-named entries as well, so every refusal below also
  // proves that names beginning with a full stop are passed over, whatever order the listing
  // returns.
  if (c.holds != Holds::kNothing && c.holds != Holds::kMissing && c.holds != Holds::kNotAFolder) {
    write_file(folder / ".DS_Store", "x");
    fs::create_directory(folder / ".git");
  }
  switch (c.holds) {
    case Holds::kFile: write_file(folder / "desktop.ini", "x"); break;
    case Holds::kSubfolder: fs::create_directory(folder / "orders"); break;
    // The link leads nowhere, so the guard must count the name itself, not what it points to.
    case Holds::kLink: fs::create_symlink("/nowhere", folder / "dangling"); break;
    // A file stands where the folder should be, so opening it as a folder fails.
    case Holds::kNotAFolder: write_file(folder, "x"); break;
    default: break;
  }
  // The path goes in as text, the way export_dir arrives.
  const auto verdict = export_folder_guard(c.is_export, c.confirmed, folder.string());
  if (c.refused_with == nullptr) {
    EXPECT_TRUE(verdict.has_value()) << verdict.error();
  } else {
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error(), export_folder_refusal(c.refused_with));
  }
}

// The confirmed and not-an-export rows hold a visible file and still pass, because the guard
// returns before it lists anything.
INSTANTIATE_TEST_SUITE_P(
    Cases, Guard,
    ::testing::Values(
        GuardCase{"empty folder", Holds::kNothing, true, false, nullptr},
        GuardCase{"names beginning with a full stop only", Holds::kHiddenOnly, true, false, nullptr},
        GuardCase{"hidden-by-attribute file", Holds::kFile, true, false, "desktop.ini"},
        GuardCase{"a folder counts", Holds::kSubfolder, true, false, "orders"},
        GuardCase{"a dangling link counts", Holds::kLink, true, false, "dangling"},
        GuardCase{"confirmed", Holds::kFile, true, true, nullptr},
        GuardCase{"not an export", Holds::kFile, false, false, nullptr},
        GuardCase{"not a folder cannot be listed", Holds::kNotAFolder, true, false, nullptr},
        GuardCase{"missing folder cannot be listed", Holds::kMissing, true, false, nullptr}));

// An empty string is not caught by the early return; it reaches list_folder, which cannot open it,
// and passes on the unlistable branch.
TEST(Guard, NoFolderTextOrEmptyTextPasses) {
  EXPECT_TRUE(export_folder_guard(true, false, std::nullopt).has_value());
  EXPECT_TRUE(export_folder_guard(true, false, std::string()).has_value());
}

// With every permission removed the folder cannot be opened, so the guard passes although a
// visible file is inside; the check runs through holds_as_other_user, and permissions are given
// back at the end.
TEST(Guard, AFolderThatCannotBeListedPasses) {
  TempFolder temp;
  const fs::path folder = temp / "locked";
  fs::create_directory(folder);
  write_file(folder / "orders.csv", "x");
  fs::permissions(folder, fs::perms::none);
  EXPECT_TRUE(testing::holds_as_other_user(
      [&] { return export_folder_guard(true, false, folder.string()).has_value(); }));
  fs::permissions(folder, fs::perms::owner_all);
}

// The name holds the byte 0xff, which is not valid UTF-8; path_display_text turns it into U+FFFD
// before it reaches the refusal.
TEST(Guard, AnUnrepresentableNameIsShownWithReplacementCharacters) {
  TempFolder temp;
  write_file(temp / "bad\xff.csv", "x");
  EXPECT_EQ(export_folder_guard(true, false, temp.path().string()).error(),
            export_folder_refusal("bad\uFFFD.csv"));
}

// A listing that answers from a script: a name, or an entry that cannot be
// read where the name is null.
class ScriptedEntries final : public FolderEntries {
 public:
  // The script is copied into a deque so that each call to next takes from the front.
  explicit ScriptedEntries(std::vector<const char*> steps) : steps_(steps.begin(), steps.end()) {}
  std::optional<std::expected<fs::path, std::error_code>> next() override {
    if (steps_.empty()) return std::nullopt;
    const char* step = steps_.front();
    steps_.pop_front();
    // A null step stands for an entry that cannot be read and comes back as io_error; an empty
    // script ends the listing.
    if (step == nullptr) return std::unexpected(std::make_error_code(std::errc::io_error));
    return fs::path(step);
  }

 private:
  std::deque<const char*> steps_;
};

struct WalkCase {
  const char* label;
  std::vector<const char*> steps;
  const char* refused_with;  // null: passes
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.label; }

class GuardWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(GuardWalk, SkipsAnEntryThatCannotBeReadAndGoesOn) {
  ScriptedEntries entries(GetParam().steps);
  const auto verdict = refuse_first_entry(entries);
  if (GetParam().refused_with == nullptr) {
    EXPECT_TRUE(verdict.has_value()) << verdict.error();
  } else {
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error(), export_folder_refusal(GetParam().refused_with));
  }
}

// In the second row two failures in a row are skipped and the walk still reaches "a"; in the last
// row "b" refuses and the entries after it are never asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuardWalk,
    ::testing::Values(
        WalkCase{"unreadable first", {nullptr, "orders.csv"}, "orders.csv"},
        WalkCase{"unreadable between hidden ones",
                 {".git", nullptr, nullptr, ".DS_Store", "a"},
                 "a"},
        WalkCase{"only unreadable and hidden entries", {nullptr, ".git", nullptr}, nullptr},
        WalkCase{"the first visible entry ends the walk", {"b", nullptr, "c"}, "b"}));

}  // namespace
}  // namespace quillory::shell
