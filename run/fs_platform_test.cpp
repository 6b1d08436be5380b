#include "run/fs_platform.h"

#include <gtest/gtest.h>

#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::folder_names;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

using Move = std::error_code (*)(const fs::path&, const fs::path&);

struct TargetCase {
  const char* label;
  void (*make)(const fs::path& to);  // nullptr: nothing at the target
  bool moves;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.label; }

class NoReplace : public ::testing::TestWithParam<std::tuple<TargetCase, Move>> {};

// The rename and its fallback behave alike: whatever entry is at the target
// stays as it was, and the file to move stays where it is.
TEST_P(NoReplace, MovesOnlyOntoAFreeName) {
  const auto& [c, move] = GetParam();
  TempFolder tmp;
  write_file(tmp / ".a.partial", "new");
  if (c.make) c.make(tmp / "a.csv");
  const auto before = fs::symlink_status(tmp / "a.csv").type();

  const std::error_code error = move(tmp / ".a.partial", tmp / "a.csv");

  if (c.moves) {
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(read_file(tmp / "a.csv"), "new");
    EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"a.csv"});
  } else {
    EXPECT_EQ(error, std::errc::file_exists) << error.message();
    EXPECT_EQ(read_file(tmp / ".a.partial"), "new");
    EXPECT_EQ(fs::symlink_status(tmp / "a.csv").type(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoReplace,
    ::testing::Combine(
        ::testing::Values(
            TargetCase{"free", nullptr, true},
            TargetCase{"file", [](const fs::path& to) { write_file(to, "theirs"); }, false},
            TargetCase{"dangling_link",
                       [](const fs::path& to) { fs::create_symlink(to.parent_path() / "nowhere", to); },
                       false},
            TargetCase{"empty_folder", [](const fs::path& to) { fs::create_directory(to); },
                       false}),
        ::testing::Values(&platform::rename_no_replace, &platform::move_by_link)),
    [](const auto& tc) {
      return std::string(std::get<0>(tc.param).label) +
             (std::get<1>(tc.param) == &platform::move_by_link ? "_by_link" : "_by_rename");
    });

TEST(NoReplace, TakenFileKeepsItsBytes) {
  TempFolder tmp;
  write_file(tmp / ".a.partial", "new");
  write_file(tmp / "a.csv", "theirs");
  EXPECT_TRUE(platform::rename_no_replace(tmp / ".a.partial", tmp / "a.csv"));
  EXPECT_TRUE(platform::move_by_link(tmp / ".a.partial", tmp / "a.csv"));
  EXPECT_EQ(read_file(tmp / "a.csv"), "theirs");
}

TEST(FileId, SameFileThroughLinksAndOnlyThen) {
  TempFolder tmp;
  write_file(tmp / "in.fp5", "db");
  write_file(tmp / "other.fp5", "db");
  fs::create_symlink(tmp / "in.fp5", tmp / "soft");
  fs::create_hard_link(tmp / "in.fp5", tmp / "hard");
  const auto id = platform::file_id(tmp / "in.fp5");
  ASSERT_TRUE(id);
  EXPECT_EQ(platform::file_id(tmp / "soft"), id);
  EXPECT_EQ(platform::file_id(tmp / "hard"), id);
  EXPECT_EQ(platform::file_id(tmp / "." / "in.fp5"), id);
  EXPECT_NE(platform::file_id(tmp / "other.fp5"), id);
  EXPECT_FALSE(platform::file_id(tmp / "gone"));
}

TEST(FreeSpace, KnownForAFolderAndAbsentForNone) {
  TempFolder tmp;
  const auto free = platform::free_space(tmp.path());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(platform::free_space(tmp / "gone"));
}

}  // namespace
}  // namespace quillory
