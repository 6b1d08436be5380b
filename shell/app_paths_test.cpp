/*
 * Checks component-wise containment on fixed paths, link and dot resolution on a real folder tree,
 * and the wording of the app-folder failure.
 */
#include "shell/app_paths.h"

#include <gtest/gtest.h>

#include "run/testing/temp_folder.h"

namespace quillory::shell {
namespace {

struct InsideCase {
  const char* path;
  const char* folder;
  bool inside;
};

void PrintTo(const InsideCase& c, std::ostream* os) { *os << c.path << " in " << c.folder; }

class LiesInside : public ::testing::TestWithParam<InsideCase> {};

TEST_P(LiesInside, ComparesWholeComponents) {
  const InsideCase& c = GetParam();
  EXPECT_EQ(lies_inside(c.path, c.folder), c.inside);
}

// The root folder "/" is a single component that every absolute path starts with, so "/a/b/c" lies
// inside it.
INSTANTIATE_TEST_SUITE_P(Cases, LiesInside,
                         ::testing::Values(InsideCase{"/a/b", "/a/b", true},
                                           InsideCase{"/a/b/c/d.png", "/a/b", true},
                                           InsideCase{"/a/bc", "/a/b", false},
                                           InsideCase{"/a/bc/d", "/a/b", false},
                                           InsideCase{"/a", "/a/b", false},
                                           InsideCase{"/x/b/c", "/a/b", false},
                                           InsideCase{"/a/b/c", "/", true}));

TEST(CanonicalPath, ResolvesLinksAndDotsAndReportsTheSystemError) {
  quillory::testing::TempFolder temp;
  // The temp folder is resolved first, since it may itself sit behind a link, so the expected
  // paths below match what canonical_path returns.
  const auto root = std::filesystem::canonical(temp.path());
  std::filesystem::create_directories(root / "real" / "inner");
  std::filesystem::create_directory_symlink(root / "real", root / "link");
  EXPECT_EQ(canonical_path(root / "link" / "." / "inner" / ".." / "inner").value(),
            root / "real" / "inner");
  // A path that does not exist fails with the system's own text rather than throwing.
  EXPECT_EQ(canonical_path(root / "missing").error(), "No such file or directory (os error 2)");
}

TEST(AppFolderFailure, Text) {
  EXPECT_EQ(app_folder_failure("unknown path"), "Could not resolve the app folder: unknown path");
}

}  // namespace
}  // namespace quillory::shell
