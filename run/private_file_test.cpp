/*
 * Tests create_private_file both with and without unnamed files, and checks that spare_name draws
 * a fresh random tag beside the target on each call.
 */
#include "run/private_file.h"

#include <gtest/gtest.h>

#include <string_view>

#include "run/testing/save_hooks.h"
#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::folder_names;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

TEST(PrivateFile, UnnamedWhereTheFileSystemAllowsSoNothingShows) {
  TempFolder out;
  auto file = create_private_file(out / "data.csv");
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_FALSE(file->append("bytes"));
  // An unnamed file leaves no entry in the folder, even after bytes were written to it.
  EXPECT_TRUE(folder_names(out.path()).empty());
}

// Without unnamed files, each file gets a hidden name of its own; two at
// once for the same target never share one, and neither outlives its end.
TEST(PrivateFile, HiddenNamesAreEachRunsOwnAndGoWithTheFile) {
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused, true);
  TempFolder out;
  // A hidden name without a tag, left by an earlier run, must be neither reused nor changed.
  write_file(out / ".data.csv.partial", "an older run's");
  {
    auto first = create_private_file(out / "data.csv");
    auto second = create_private_file(out / "data.csv");
    ASSERT_TRUE(first && second);
    const auto hidden = [](const std::string& name) {
      // A made name is ".data.csv." (10 bytes), then 16 lowercase hex digits, then ".partial" (8
      // bytes): 34 bytes in all.
      const std::string_view tag = std::string_view(name).substr(10, 16);
      return name.size() == 34 && name.starts_with(".data.csv.") && name.ends_with(".partial") &&
             tag.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    };
    std::set<std::string> made;
    for (const std::string& name : folder_names(out.path())) {
      if (name != ".data.csv.partial") made.insert(name);
    }
    // Both files are still open here, so both hidden names exist at once.
    ASSERT_EQ(made.size(), 2u);
    for (const std::string& name : made) EXPECT_TRUE(hidden(name)) << name;
  }
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{".data.csv.partial"});
  EXPECT_EQ(testing::read_file(out / ".data.csv.partial"), "an older run's");
}

TEST(PrivateFile, SpareNamesDiffer) {
  EXPECT_NE(spare_name("/out/r.json"), spare_name("/out/r.json"));
  EXPECT_EQ(spare_name("/out/r.json").parent_path(), fs::path("/out"));
}

}  // namespace
}  // namespace quillory
