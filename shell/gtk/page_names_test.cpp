// The preview's list of what an export will write, in the real window with
// real files: a file name that is not UTF-8, a folder of several databases
// whose names meet, and a folder of many. Each list is held against what
// the export then writes into an empty folder and what the done screen
// names. The screens are kept as pictures under test-artifacts/names/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"
#include "shell/gtk/testing/page_suite.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quillory::testing::TempFolder;
using quillory::testing::write_table_file;

const fs::path kShots = fs::path(QUILLORY_TEST_ARTIFACTS) / "names";

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> folder_listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return sorted(std::move(names));
}

std::vector<std::string> strings(const json& texts) {
  return texts.get<std::vector<std::string>>();
}

class PageNamesTest : public testing::PageSuite {
 protected:
  // Pictures at the usual and the smallest size with `selector` scrolled
  // to the top at each (a long page moves it when the width changes), each
  // checked for anything cut off or sticking out.
  static void shots_at(const std::string& selector, const std::string& name) {
    for (const auto& [width, height] : {std::pair{960, 760}, std::pair{720, 560}}) {
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      SCOPED_TRACE(name + " at " + size);
      resize_to(width, height);
      page_json(R"(document.querySelector(args.s).scrollIntoView({ block: "start" });
                   return "null";)",
                {{"s", selector}});
      settle();
      EXPECT_EQ(page_json(kLayoutProblems), json::array());
      GdkPixbuf* picture =
          testing::save_window_picture(view(), window(), kShots / (name + "-" + size + ".png"));
      ASSERT_NE(picture, nullptr);
      EXPECT_GT(testing::sampled_colours(picture), 20u) << "looks blank";
      g_object_unref(picture);
    }
    resize_to(960, 760);
  }

  // Previews `input`, exports it into a new folder and checks that the
  // preview listed, name by name, what was written and what the done screen
  // names. Returns the names listed.
  std::vector<std::string> preview_and_export(const fs::path& input, const fs::path& out,
                                              const std::string& hint, const std::string& shot) {
    EXPECT_NO_FATAL_FAILURE(preview(input));
    EXPECT_EQ(text(".export-card .hint"), hint);
    const std::vector<std::string> listed = strings(texts(".export-card .export-files li"));
    shots_at(".export-card", shot + "-preview");

    export_into(out);
    EXPECT_EQ(wait_phase("done"), "done");
    const std::vector<std::string> saved = strings(texts(".saved-files li"));
    EXPECT_EQ(folder_listing(out), sorted(saved));
    shots_at(".done-card", shot + "-done");
    click("[data-action=reset]");
    EXPECT_EQ(wait_phase("idle"), "idle");
    return listed;
  }
};

TEST_F(PageNamesTest, ListsTheRunsNamesForAFileNamedInLatin1) {
  TempFolder files;
  const fs::path input = files / "Caf\xE9 M\xFC" "ller.fp5";
  write_table_file(input, quillory::testing::people_spec());
  const fs::path out = files / "out";

  const auto listed =
      preview_and_export(input, out, "Exporting this file will write:", "01-latin1-file");
  const std::vector<std::string> expected = {"recovered.csv", "recovered.xlsx", "recovered.json",
                                             "recovered.SCHEMA.txt", "recovery-report.json"};
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(folder_listing(out), sorted(expected));
}

// A backslash is a character of a name here, as on the old Macs these
// files come from: the exports take the whole name.
TEST_F(PageNamesTest, ListsTheRunsNamesForAFileNamedWithABackslash) {
  TempFolder files;
  const fs::path input = files / "Kunden\\2019.fp3";
  write_table_file(input, quillory::testing::people_spec());
  const fs::path out = files / "out";

  const auto listed =
      preview_and_export(input, out, "Exporting this file will write:", "04-backslash-file");
  const std::vector<std::string> expected = {"Kunden\\2019.csv", "Kunden\\2019.xlsx",
                                             "Kunden\\2019.json", "Kunden\\2019.SCHEMA.txt",
                                             "recovery-report.json"};
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(folder_listing(out), sorted(expected));
}

TEST_F(PageNamesTest, ListsEachSourceOfAFolderWhereNamesMeet) {
  TempFolder files;
  const fs::path folder = files / "Archiv 1999.fp5";
  fs::create_directories(folder);
  for (const char* name : {"a.fp3", "a.FP5", "recovery-report.fp5"}) {
    write_table_file(folder / name, quillory::testing::people_spec());
  }
  const fs::path out = files / "out";

  const auto listed =
      preview_and_export(folder, out, "Exporting these 3 files will write:", "02-folder-of-three");
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "a.csv", "a (2).csv", "recovery-report.csv",
                        "a.xlsx", "a (2).xlsx", "recovery-report.xlsx",
                        "a.json", "a (2).json", "recovery-report.json",
                        "a.SCHEMA.txt", "a.SCHEMA (2).txt", "recovery-report.SCHEMA.txt",
                        "recovery-report (2).json"}));
  EXPECT_EQ(folder_listing(out), sorted(listed));
}

TEST_F(PageNamesTest, ShortensEachKindOfAFolderOfFortyToItsFirstAndLastName) {
  TempFolder files;
  const fs::path folder = files / "Archiv 1999.fp5";
  fs::create_directories(folder);
  for (int i = 1; i <= 40; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    write_table_file(folder / ("Tabelle-" + number + ".fp5"), quillory::testing::people_spec());
  }
  const fs::path out = files / "out";

  const auto listed = preview_and_export(folder, out, "Exporting these 40 files will write:",
                                         "03-folder-of-forty");
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "Tabelle-01.csv \u2026 Tabelle-40.csv (40 files)",
                        "Tabelle-01.xlsx \u2026 Tabelle-40.xlsx (40 files)",
                        "Tabelle-01.json \u2026 Tabelle-40.json (40 files)",
                        "Tabelle-01.SCHEMA.txt \u2026 Tabelle-40.SCHEMA.txt (40 files)",
                        "recovery-report.json"}));
  const std::vector<std::string> written = folder_listing(out);
  ASSERT_EQ(written.size(), 161u);
  for (const char* kind : {".csv", ".xlsx", ".json", ".SCHEMA.txt"}) {
    for (int i = 1; i <= 40; ++i) {
      const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
      EXPECT_TRUE(std::ranges::binary_search(written, "Tabelle-" + number + kind))
          << number << kind;
    }
  }
  EXPECT_TRUE(std::ranges::binary_search(written, std::string("recovery-report.json")));
}

}  // namespace
}  // namespace quillory::shell::gtk
