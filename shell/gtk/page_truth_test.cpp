// What the window says is what happened, with real files through the real
// commands: huge values preview at once, the done screen follows the
// export's own checksum and names the files written, the folder question
// says that nothing is replaced and the page waits while it is open, a file
// with nothing readable is not called protected for certain, a file that
// may be truncated says so on the preview, and a failed or partly saved
// export tells why. The new screens are kept as pictures under
// test-artifacts/truth/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/testing/save_hooks.h"
#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"
#include "shell/gtk/testing/page_suite.h"
#include "shell/sha256_file.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quillory::testing::read_file;
using quillory::testing::samples_folder;
using quillory::testing::ScopedHook;
using quillory::testing::TempFolder;
using quillory::testing::write_file;
using quillory::testing::write_table_file;

const fs::path kShots = fs::path(QUILLORY_TEST_ARTIFACTS) / "truth";

const std::string kReassurance =
    "Your original file is exactly as it was \u2014 nothing has been changed.";
const std::string kNothingSavedTitle =
    "Sorry \u2014 nothing could be saved there, and don't worry, I haven't touched your original.";
const std::string kMaybeProtected =
    "This database may be password-protected, or it may be damaged: no records could be read "
    "from it. No password was tried \u2014 this tool never attempts to get past protection. If "
    "you know the password, opening the file in FileMaker and removing it would let this tool "
    "try again.";

std::vector<std::string> folder_listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The first `size` bytes of `from`, as a new file `to`.
void write_cut(const fs::path& from, const fs::path& to, std::size_t size) {
  write_file(to, read_file(from).substr(0, size));
}

// A file that another program changes while the export saves: set by a
// test, read by the save hook on the run's thread.
fs::path changed_during_export;
std::error_code change_the_input(const fs::path&) {
  if (changed_during_export.empty()) return {};
  std::ofstream(changed_during_export, std::ios::binary | std::ios::app) << "edited elsewhere";
  changed_during_export.clear();
  return {};
}

// A disk with `disk_room` bytes for the export folder, less what is in it.
fs::path room_folder;
std::uint64_t disk_room = 0;
std::optional<std::uint64_t> nearly_full_disk(const fs::path&) {
  std::uint64_t used = 0;
  for (const auto& entry : fs::directory_iterator(room_folder)) {
    if (entry.is_regular_file()) used += entry.file_size();
  }
  return used >= disk_room ? 0 : disk_room - used;
}

class PageTruthTest : public testing::PageSuite {};

// ---- Huge values in a real file.

TEST_F(PageTruthTest, PreviewsHugeUnbrokenValuesCappedAndExportsThemWhole) {
  TempFolder files;
  const std::string huge(4 * 1024 * 1024, 'W');
  fixture::TableFileSpec layout;
  layout.fields = {{1, "Scan", 1}, {2, "Note", 1}};
  for (std::uint32_t r = 1; r <= 5; ++r) {
    layout.records.push_back({r, {{1, huge}, {2, "row " + std::to_string(r)}}});
  }
  const fs::path input = files / "scans.fp5";
  write_table_file(input, layout);

  ASSERT_NO_FATAL_FAILURE(preview(input));
  const json cells = texts(".preview-section tbody td");
  ASSERT_EQ(cells.size(), 10u);
  for (std::size_t row = 0; row < 5; ++row) {
    EXPECT_EQ(cells[row * 2], std::string(300, 'W') + "\u2026");
    EXPECT_EQ(cells[row * 2 + 1], "row " + std::to_string(row + 1));
  }
  page_json(R"(document.querySelector(".table-wrap").scrollIntoView({ block: "center" });
               return "null";)");
  shots(kShots, "01-preview-huge-values");

  const fs::path out = files / "out";
  export_into(out);
  ASSERT_EQ(wait_phase("done"), "done");
  EXPECT_NE(read_file(out / "scans.csv").find(huge + ",row 1"), std::string::npos)
      << "the export keeps the whole value";
}

// ---- The done screen follows the export's own check.

TEST_F(PageTruthTest, DoneScreenFollowsTheExportsChecksumAndNamesTheFilesWritten) {
  const struct {
    const char* name;
    bool folder_input;
    bool changed;
    std::string banner;
  } cases[] = {
      {"verified", false, false, "\u2713 Exported \u2014 and your original is still untouched"},
      {"changed", false, true, "\u2713 Exported"},
      {"no-check", true, false, "\u2713 Exported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder files;
    TempFolder exports;
    const fs::path people = write_people(files);
    const fs::path input = c.folder_input ? files.path() : people;
    const std::optional<std::string> before = sha256_file_hex(people);
    ASSERT_NO_FATAL_FAILURE(preview(input));

    const ScopedHook hook(testing_hooks::before_export_rename, &change_the_input);
    changed_during_export = c.changed ? people : fs::path();
    const fs::path out = exports / "out";
    export_into(out);
    ASSERT_EQ(wait_phase("done"), "done");
    EXPECT_EQ(text(".done-banner"), c.banner);
    const json warnings = texts(".done-card .warning-note");
    if (c.changed) {
      // The checksum's warning, then the file's own by name.
      ASSERT_EQ(warnings.size(), 2u);
      EXPECT_EQ(warnings[0],
                testing::checksum_changed_line("export", *before, *sha256_file_hex(people)));
      EXPECT_EQ(warnings[1], testing::changed_file_line("people.fp5"));
    } else {
      EXPECT_EQ(warnings, json::array());
    }
    EXPECT_EQ(page_json(R"(return JSON.stringify(document.querySelector(".done-card").textContent
                    .includes("untouched"));)"),
              !c.changed && !c.folder_input);

    // Every file written is named, the report's copy among them.
    const std::vector<std::string> written = {"people.SCHEMA.txt", "people.csv", "people.json",
                                              "people.xlsx", "recovery-report.json"};
    EXPECT_EQ(folder_listing(out), written);
    EXPECT_EQ(texts(".saved-files li"),
              json::array({"people.csv", "people.xlsx", "people.json", "people.SCHEMA.txt",
                           "recovery-report.json"}));
    const json report = json::parse(read_file(out / "recovery-report.json"));
    EXPECT_EQ(report["files"][0]["tables"][0]["csv_path"], (out / "people.csv").string());
    shots(kShots, std::string("02-done-") + c.name);
    click("[data-action=reset]");
    ASSERT_EQ(wait_phase("idle"), "idle");
  }
}

// ---- A folder that already holds files.

TEST_F(PageTruthTest, WaitsForTheFolderQuestionWhichSaysNothingIsReplaced) {
  TempFolder files;
  const fs::path input = write_people(files);
  const fs::path folder = files / "out";
  fs::create_directories(folder);
  write_file(folder / "people.csv", "mine");
  ASSERT_NO_FATAL_FAILURE(preview(input));

  dialogs_->hold_questions = true;
  export_into(folder);
  ASSERT_TRUE(testing::pump_until([] { return dialogs_->held != nullptr; }, 30));
  ASSERT_EQ(wait_phase("asking"), "asking");
  EXPECT_EQ(dialogs_->questions,
            std::vector<std::string>{
                "That folder already has something in it (for example "
                "\u201c\u2068people.csv\u2069\u201d). "
                "Saving here keeps every file already in it: an export whose name is taken is "
                "saved under a numbered name, like \u201cname (2).csv\u201d. Nothing has been "
                "changed. Choose an empty folder \u2014 a brand-new one is perfect \u2014 or "
                "confirm you're happy to save into this one.\n\nSave here anyway? Nothing already "
                "in the folder will be replaced."});
  EXPECT_EQ(text(".asking-card h2"), "Waiting for your answer\u2026");
  EXPECT_EQ(page_json(R"(return JSON.stringify(
                  document.querySelectorAll(".spinner, .busy-card, button").length);)"),
            0);
  shots(kShots, "03-waiting-for-the-answer");

  auto answer = std::move(dialogs_->held);
  dialogs_->held = nullptr;
  answer(true);
  ASSERT_EQ(wait_phase("done"), "done");
  EXPECT_EQ(read_file(folder / "people.csv"), "mine");
  EXPECT_EQ(texts(".saved-files li"),
            json::array({"people (2).csv", "people.xlsx", "people.json", "people.SCHEMA.txt",
                         "recovery-report.json"}));
}

// ---- Files with nothing readable, and a file cut short.

TEST_F(PageTruthTest, CallsAFileWithNothingReadablePossiblyProtectedOrDamaged) {
  QUILLORY_NEED_SAMPLES();
  TempFolder files;
  const fs::path cut = files / "Catalogue cut.fp5";
  write_cut(samples_folder() / "Catalogue.fp5", cut, 600);
  for (const fs::path& input : {samples_folder() / "CAKUNITS-unshuffled.FP5", cut}) {
    SCOPED_TRACE(input);
    ASSERT_NO_FATAL_FAILURE(choose(input));
    click("#scan-btn");
    ASSERT_EQ(wait_phase("error"), "error");
    EXPECT_EQ(texts(".friendly-error p"), json::array({kMaybeProtected, kReassurance}));
    if (input == cut) shots(kShots, "04-error-nothing-readable");
    click("[data-action=reset]");
    ASSERT_EQ(wait_phase("idle"), "idle");
  }
}

TEST_F(PageTruthTest, WarnsOnThePreviewItselfThatAFileMayBeTruncated) {
  QUILLORY_NEED_SAMPLES();
  TempFolder files;
  const fs::path cut = files / "Catalogue first half-megabyte.fp5";
  write_cut(samples_folder() / "Catalogue.fp5", cut, 500'000);
  ASSERT_NO_FATAL_FAILURE(preview(cut));
  const json warnings = texts(".preview-card .warning-note");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].get<std::string>().find("it may be truncated"), std::string::npos);
  // Seen without opening anything, and not again under "How we checked".
  EXPECT_EQ(page_json(R"(const note = document.querySelector(".preview-card .warning-note");
                  return JSON.stringify(note.getBoundingClientRect().height > 0 &&
                                        !note.closest("details"));)"),
            true);
  EXPECT_EQ(page_json(R"(return JSON.stringify([...document.querySelectorAll("details li")]
                  .some((item) => item.textContent.includes("truncated")));)"),
            false);
  shots(kShots, "05-preview-may-be-truncated");
}

// ---- Exports that fail, in full or in part.

TEST_F(PageTruthTest, TellsWhyAnExportSavedNothingOrOnlyPart) {
  TempFolder files;
  const fs::path input = write_people(files);
  ASSERT_NO_FATAL_FAILURE(preview(input));
  const ScopedHook disk(testing_hooks::export_free_space, &nearly_full_disk);

  // A full disk: nothing saved, and why, in plain words.
  room_folder = files / "full";
  fs::create_directories(room_folder);
  disk_room = 0;
  export_into(room_folder);
  ASSERT_EQ(wait_phase("error"), "error");
  EXPECT_EQ(texts(".friendly-error h2"), json::array({kNothingSavedTitle}));
  EXPECT_EQ(texts(".friendly-error p"),
            json::array({"Nothing was saved: no file could be recovered and written to the "
                         "folder you chose. Your original has not been touched.",
                         kReassurance}));
  const json reasons = texts(".friendly-error li");
  ASSERT_EQ(reasons.size(), 1u);
  const std::string reason = reasons[0];
  EXPECT_TRUE(reason.starts_with("people.fp5 could not be saved: there is not enough room \u2014 "
                                 "this export needs at least "))
      << reason;
  EXPECT_TRUE(reason.ends_with("\u00A0KB, but the disk that holds " + room_folder.string() +
                               " has no room left."))
      << reason;
  const std::string alert = text(".friendly-error");
  EXPECT_EQ(alert.find("error:"), std::string::npos) << alert;
  EXPECT_EQ(alert.find("on our side"), std::string::npos) << alert;
  EXPECT_TRUE(folder_listing(room_folder).empty());
  shots(kShots, "06-error-disk-full");
  click("[data-action=reset]");
  ASSERT_EQ(wait_phase("idle"), "idle");

  // Room for the table's CSV only: part saved, the rest told, the report
  // kept beside what was saved.
  ASSERT_NO_FATAL_FAILURE(preview(input));
  room_folder = files / "nearly full";
  fs::create_directories(room_folder);
  disk_room = 200;
  export_into(room_folder);
  ASSERT_EQ(wait_phase("done"), "done");
  EXPECT_EQ(text(".done-banner"), "Partly exported \u2014 some files could not be saved");
  const json partial = texts(".done-card .failure-reasons li");
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_TRUE(partial[0].get<std::string>().starts_with(
      "people.fp5 could not be saved in full: there is not enough room \u2014 this export needs "
      "at least "))
      << partial[0];
  // The names listed are exactly the files in the folder, fewer than a
  // whole export.
  std::vector<std::string> listed = texts(".saved-files li");
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, folder_listing(room_folder));
  EXPECT_NE(std::ranges::find(listed, "people.csv"), listed.end());
  EXPECT_NE(std::ranges::find(listed, "recovery-report.json"), listed.end());
  EXPECT_LT(listed.size(), 5u);
  const json report = json::parse(read_file(room_folder / "recovery-report.json"));
  EXPECT_EQ(report["files"][0]["status"], "failed");
  shots(kShots, "07-done-partly-saved");
}

}  // namespace
}  // namespace quillory::shell::gtk
