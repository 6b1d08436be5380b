/*
 * Checks the folder choice as a table of variable pairs, each expecting either a path or the
 * "unknown path" failure. It then checks the resolver against a test home that can be forgotten
 * between calls.
 */
#include "shell/xdg_app_data.h"

#include <gtest/gtest.h>

#include "shell/testing/app_data_home.h"

namespace quillory::shell {
namespace {

struct FolderCase {
  const char* label;
  const char* xdg_data_home;
  const char* home;
  const char* folder;  // null: "unknown path"
};

// Lets gtest name a failing case by its label instead of dumping the struct.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }

class AppDataFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(AppDataFolder, FromTheTwoVariables) {
  const FolderCase& c = GetParam();
  const auto folder = xdg_app_data_folder(c.xdg_data_home, c.home);
  // A null expected folder stands for the failure, so both the missing value and its exact text
  // are checked.
  if (c.folder == nullptr) {
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(), "unknown path");
  } else {
    // The error text is streamed so an unexpected failure shows its reason.
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_EQ(folder->string(), c.folder);
  }
}

// Cases cover precedence, empty and relative values of each variable, and both variables unusable
// in three ways.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppDataFolder,
    ::testing::Values(
        FolderCase{"data home wins", "/data", "/home/u", "/data/com.tollerby.quillory"},
        FolderCase{"home when unset", nullptr, "/home/u",
                   "/home/u/.local/share/com.tollerby.quillory"},
        FolderCase{"home when empty", "", "/home/u", "/home/u/.local/share/com.tollerby.quillory"},
        FolderCase{"relative data home counts as unset", "data", "/home/u",
                   "/home/u/.local/share/com.tollerby.quillory"},
        FolderCase{"neither", nullptr, nullptr, nullptr},
        FolderCase{"both empty", "", "", nullptr},
        FolderCase{"relative data home, no home", "data", nullptr, nullptr},
        FolderCase{"relative home", nullptr, "home/u", nullptr}));

TEST(XdgAppDataResolver, JoinsTheRelativePathAndReadsTheVariablesEachTime) {
  testing::AppDataHome home;
  // One resolver serves all three calls, so the last one shows it keeps nothing from the earlier
  // lookups.
  const XdgAppDataResolver resolver;
  // Compared as text: a trailing separator would make another path.
  EXPECT_EQ(resolver.resolve({}).value().string(), home.app_folder().string());
  // A relative part is joined under the application folder and must equal the test home's working
  // path.
  EXPECT_EQ(resolver.resolve("preview-staging").value(), home.working());
  // Once the test home is forgotten, the same resolver must fail with "unknown path".
  home.forget();
  EXPECT_EQ(resolver.resolve("preview-staging").error(), "unknown path");
}

}  // namespace
}  // namespace quillory::shell
