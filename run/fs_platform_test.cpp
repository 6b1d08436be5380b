/*
 * Tests of the platform file operations, each working in a TempFolder of its own. The no-replace
 * move and its two fallbacks run against every kind of entry that can sit at the target. The other
 * tests cover file identity through links, prefix reads around the slicing sizes, fresh files from
 * creation through naming and settling, and the free-space and read-only queries. Fresh-file tests
 * follow the order the header asks for: append, finish, name, then settle.
 */
#include "run/fs_platform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::folder_names;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

using Move = std::error_code (*)(const fs::path&, const fs::path&);

// What sits at the target before a move, and whether the move is expected to go through.
struct TargetCase {
  const char* label;
  void (*make)(const fs::path& to);  // nullptr: nothing at the target
  // True only for the free target; any entry there must give EEXIST.
  bool moves;
};

// Lets gtest print a case by its label rather than as raw struct bytes.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.label; }

// Each target case is paired with each of the three move functions, which gives 4 × 3 = 12
// instances.
class NoReplace : public ::testing::TestWithParam<std::tuple<TargetCase, Move>> {};

// The rename and its fallbacks behave alike: whatever entry is at the target
// stays as it was, and the file to move stays where it is.
TEST_P(NoReplace, MovesOnlyOntoAFreeName) {
  const auto& [c, move] = GetParam();
  TempFolder tmp;
  write_file(tmp / ".a.partial", "new");
  if (c.make) c.make(tmp / "a.csv");
  // symlink_status is used so that a dangling link is seen as a link; following it would report
  // not_found and hide a change.
  const auto before = fs::symlink_status(tmp / "a.csv").type();

  const std::error_code error = move(tmp / ".a.partial", tmp / "a.csv");

  if (c.moves) {
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(read_file(tmp / "a.csv"), "new");
    // Only a.csv may remain: the source name is gone, and move_by_claim's empty claim was renamed
    // over, not left beside it.
    EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"a.csv"});
  } else {
    EXPECT_EQ(error, std::errc::file_exists) << error.message();
    EXPECT_EQ(read_file(tmp / ".a.partial"), "new");
    // Comparing the entry's type shows that the file, link or folder at the target was not
    // replaced.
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
        ::testing::Values(&platform::rename_no_replace, &platform::move_by_link,
                          &platform::move_by_claim)),
    [](const auto& tc) {
      // The suffix is picked by comparing function pointers; anything other than the two fallbacks
      // is labelled as the rename.
      const Move move = std::get<1>(tc.param);
      return std::string(std::get<0>(tc.param).label) +
             (move == &platform::move_by_link    ? "_by_link"
              : move == &platform::move_by_claim ? "_by_claim"
                                                 : "_by_rename");
    });

// A set error_code converts to true, so both EXPECT_TRUE calls check that the move was refused.
TEST(NoReplace, TakenFileKeepsItsBytes) {
  TempFolder tmp;
  write_file(tmp / ".a.partial", "new");
  write_file(tmp / "a.csv", "theirs");
  EXPECT_TRUE(platform::rename_no_replace(tmp / ".a.partial", tmp / "a.csv"));
  EXPECT_TRUE(platform::move_by_link(tmp / ".a.partial", tmp / "a.csv"));
  EXPECT_EQ(read_file(tmp / "a.csv"), "theirs");
}

// Identity follows symbolic links and hard links and ignores "." in the path. Another file with
// the same bytes still differs, and a missing file gives nothing.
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

struct ReadCase {
  const char* label;
  std::size_t size;
  std::size_t limit;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class ReadPrefix : public ::testing::TestWithParam<ReadCase> {};

// Large files are read in slices side by side; the bytes must come out in
// their order, and stop at the limit.
TEST_P(ReadPrefix, GivesTheFirstBytesInOrder) {
  const ReadCase& c = GetParam();
  TempFolder tmp;
  // A fixed linear congruential sequence fills the file, so bytes that come out of place fail the
  // memcmp, where a repeated byte would not.
  std::string bytes(c.size, '\0');
  std::uint32_t state = 7;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 16);
  }
  write_file(tmp / "in.fp5", bytes);
  const auto read = platform::read_file_prefix(tmp / "in.fp5", c.limit);
  ASSERT_TRUE(read) << read.error().message();
  const auto got = read->bytes();
  // For example, sliced_up_to_the_limit reads a file of 40 MiB + 12345 bytes with a limit of 33
  // MiB + 7, so it gets 33 MiB + 7 bytes.
  ASSERT_EQ(got.size(), std::min(c.size, c.limit));
  EXPECT_EQ(std::memcmp(got.data(), bytes.data(), got.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPrefix,
    ::testing::Values(ReadCase{"empty", 0, 1000}, ReadCase{"small", 5000, 1 << 30},
                      ReadCase{"sliced", (40 << 20) + 12345, 1 << 30},
                      ReadCase{"sliced_up_to_the_limit", (40 << 20) + 12345, (33 << 20) + 7},
                      ReadCase{"limit_below_slicing", (40 << 20), (1 << 20) + 3}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(ReadPrefix, MissingFileIsTheError) {
  TempFolder tmp;
  const auto read = platform::read_file_prefix(tmp / "gone.fp5", 100);
  ASSERT_FALSE(read);
  // A missing file surfaces as the system's ENOENT rather than as an empty read.
  EXPECT_EQ(read.error(), std::errc::no_such_file_or_directory);
}

// A file without a name takes bytes, gets a name only when asked, and
// never takes one that is in use.
TEST(UnnamedFile, NamedOnlyWhenAskedAndNeverOverAnEntry) {
  TempFolder tmp;
  // This test requires that unnamed files can be linked here; it fails rather than skips on a
  // system without that.
  ASSERT_TRUE(platform::FreshFile::can_link_unnamed());
  auto file = platform::FreshFile::create_unnamed(tmp.path());
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_FALSE(file->append("made ahead"));
  EXPECT_FALSE(file->finish());
  // A finished unnamed file still has no entry in the folder.
  EXPECT_TRUE(folder_names(tmp.path()).empty());

  write_file(tmp / "stale", "stale");
  EXPECT_EQ(file->name_no_replace(tmp / "stale"), std::errc::file_exists);
  EXPECT_EQ(read_file(tmp / "stale"), "stale");
  fs::create_directory(tmp / "folder");
  // A folder at the name also counts as taken, and nothing is put inside it.
  EXPECT_EQ(file->name_no_replace(tmp / "folder"), std::errc::file_exists);
  EXPECT_TRUE(fs::is_empty(tmp / "folder"));
  EXPECT_FALSE(file->name_no_replace(tmp / "mine"));
  // Settling after the name is given closes the file and syncs the folder; only then is the name
  // read back.
  EXPECT_FALSE(file->settle());
  EXPECT_EQ(read_file(tmp / "mine"), "made ahead");

  // Dropped without a name, it is gone.
  {
    auto dropped = platform::FreshFile::create_unnamed(tmp.path());
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(dropped->append("dropped"));
  }
  // The dropped unnamed file left no entry; only the three names made above remain.
  EXPECT_EQ(folder_names(tmp.path()), (std::set<std::string>{"folder", "mine", "stale"}));
}

// A file made under a name of its own is made only where nothing is, never
// through a link, and is gone again unless it moved to its final name.
TEST(NewFile, MadeOnlyWhereNothingIsAndGoneUnlessMoved) {
  TempFolder tmp;
  TempFolder elsewhere;
  write_file(elsewhere / "precious", "keep me");
  fs::create_symlink(elsewhere / "precious", tmp / "link");
  write_file(tmp / "taken", "theirs");
  // create_new refuses a link even to an existing file, and the file it points to keeps its bytes.
  EXPECT_EQ(platform::FreshFile::create_new(tmp / "link").error(), std::errc::file_exists);
  EXPECT_EQ(platform::FreshFile::create_new(tmp / "taken").error(), std::errc::file_exists);
  EXPECT_EQ(read_file(elsewhere / "precious"), "keep me");
  EXPECT_EQ(read_file(tmp / "taken"), "theirs");
  {
    auto dropped = platform::FreshFile::create_new(tmp / ".x.partial");
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(dropped->append("half"));
  }
  // The destructor removed .x.partial because it never got a final name.
  EXPECT_EQ(folder_names(tmp.path()), (std::set<std::string>{"link", "taken"}));
  {
    auto moved = platform::FreshFile::create_new(tmp / ".y.partial");
    ASSERT_TRUE(moved);
    EXPECT_FALSE(moved->append("whole"));
    EXPECT_FALSE(moved->finish());
    // A refused name leaves the file open to another attempt.
    EXPECT_EQ(moved->name_no_replace(tmp / "taken"), std::errc::file_exists);
    EXPECT_FALSE(moved->name_no_replace(tmp / "y"));
    EXPECT_FALSE(moved->settle());
  }
  EXPECT_EQ(read_file(tmp / "y"), "whole");
  // .y.partial is gone because the file moved to y, so the destructor had nothing to remove.
  EXPECT_EQ(folder_names(tmp.path()), (std::set<std::string>{"link", "taken", "y"}));
}

TEST(FreeSpace, KnownForAFolderAndAbsentForNone) {
  TempFolder tmp;
  const auto free = platform::free_space(tmp.path());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  // A folder that does not exist gives no free space, and it counts as not read-only.
  EXPECT_FALSE(platform::free_space(tmp / "gone"));
  EXPECT_FALSE(platform::read_only_file_system(tmp.path()));
  EXPECT_FALSE(platform::read_only_file_system(tmp / "gone"));
}

}  // namespace
}  // namespace quillory
