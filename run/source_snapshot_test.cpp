/*
 * Checks source_changed on a table of snapshot pairs, then on real snapshots from take_snapshot.
 * Reading a file leaves it unchanged, moving its last-write time shows a change, a missing file
 * gives no snapshot, and a link is measured by its target.
 */
#include "run/source_snapshot.h"

#include <gtest/gtest.h>

#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using platform::FileSnapshot;
using platform::FileTime;

FileSnapshot snap(std::uint64_t size, std::optional<FileTime> created, FileTime modified) {
  return FileSnapshot{size, created, modified};
}

struct ChangeCase {
  const char* label;
  std::optional<FileSnapshot> before;
  std::optional<FileSnapshot> after;
  bool changed;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class SourceChanged : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SourceChanged, ComparesSizeCreationAndLastWrite) {
  EXPECT_EQ(source_changed(GetParam().before, GetParam().after), GetParam().changed);
}

// t1 and t2 differ only in their second member, which is the difference the last_write_nanoseconds
// case relies on.
const FileTime t1{1000, 5};
const FileTime t2{1000, 6};
const FileTime t3{2000, 5};

// The missing cases show that a snapshot that could not be taken never reports a change, in either
// position.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceChanged,
    ::testing::Values(
        ChangeCase{"same", snap(10, t1, t3), snap(10, t1, t3), false},
        ChangeCase{"size", snap(10, t1, t3), snap(11, t1, t3), true},
        ChangeCase{"last_write_nanoseconds", snap(10, t1, t1), snap(10, t1, t2), true},
        ChangeCase{"creation", snap(10, t1, t3), snap(10, t2, t3), true},
        ChangeCase{"no_creation_time_kept", snap(10, std::nullopt, t3),
                   snap(10, std::nullopt, t3), false},
        ChangeCase{"no_creation_time_still_sees_size", snap(10, std::nullopt, t3),
                   snap(12, std::nullopt, t3), true},
        ChangeCase{"before_missing", std::nullopt, snap(10, t1, t3), false},
        ChangeCase{"after_missing", snap(10, t1, t3), std::nullopt, false},
        ChangeCase{"both_missing", std::nullopt, std::nullopt, false}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(TakeSnapshot, SeesWritesButNotReads) {
  testing::TempFolder folder;
  const auto file = folder / "a.fp5";
  testing::write_file(file, "abc");
  const auto before = platform::take_snapshot(file);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->size, 3u);

  (void)testing::read_file(file);
  // A read alone must not alter the size or times the snapshot sees.
  EXPECT_FALSE(source_changed(before, platform::take_snapshot(file)));

  // Moving the last-write time forward 5 seconds, with the size unchanged, still counts as a
  // change.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                             std::chrono::seconds(5));
  EXPECT_TRUE(source_changed(before, platform::take_snapshot(file)));

  // A missing file yields an empty snapshot rather than an error.
  EXPECT_FALSE(platform::take_snapshot(folder / "gone.fp5"));
}

TEST(TakeSnapshot, FollowsLinks) {
  testing::TempFolder folder;
  testing::write_file(folder / "target.fp5", "12345");
  // The relative target resolves against the link's own folder. A size of 5 shows the snapshot
  // measured the target.
  std::filesystem::create_symlink("target.fp5", folder / "link.fp5");
  const auto snapshot = platform::take_snapshot(folder / "link.fp5");
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->size, 5u);
}

}  // namespace
}  // namespace quillory
