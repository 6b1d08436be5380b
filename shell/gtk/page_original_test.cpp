// What the window says of the original and of each file that failed, with
// real files through the real commands: no screen claims the original is as
// it was when another program changed it during the run, and each failed
// file's reason is said in plain words, as a read or a save by its path.
// The screens are kept as pictures under test-artifacts/original/.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "run/testing/save_hooks.h"
#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"
#include "shell/gtk/testing/change_on_open.h"
#include "shell/gtk/testing/page_suite.h"
#include "shell/sha256_file.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quillory::testing::ScopedHook;
using quillory::testing::TempFolder;
using quillory::testing::write_file;
using quillory::testing::write_table_file;

const fs::path kShots = fs::path(QUILLORY_TEST_ARTIFACTS) / "original";

// What another program does to the input while the export saves, and the
// error the save then meets (none: it goes on).
fs::path appended_to;
std::error_code save_error;
std::error_code append_then_fail(const fs::path&) {
  if (!appended_to.empty()) {
    std::ofstream(appended_to, std::ios::binary | std::ios::app) << "edited elsewhere";
    appended_to.clear();
  }
  return save_error;
}

std::optional<std::uint64_t> room_for_a_csv(const fs::path&) { return 200; }
std::optional<std::uint64_t> no_room(const fs::path&) { return 0; }
bool read_only(const fs::path&) { return true; }

std::string changed_line(const std::string& before, const fs::path& input) {
  return testing::checksum_changed_line("export", before, *sha256_file_hex(input));
}

class PageOriginalTest : public testing::PageSuite {
 protected:
  // Whether any text of the screen says the original is as it was.
  static bool claims_untouched() {
    return page_json(R"(const text = document.querySelector("main").textContent;
                 return JSON.stringify(/exactly as it was|untouched|not been touched/.test(text));)")
        .get<bool>();
  }
};

// ---- A file changed by another program during the export.

TEST_F(PageOriginalTest, AnExportThatFailsOrSavesPartWhileTheFileChangesClaimsNothing) {
  const struct {
    const char* name;
    std::error_code error;
    std::optional<std::uint64_t> (*free_space)(const fs::path&);
    const char* phase;
    const char* reason;
  } cases[] = {
      {"nothing-saved", std::make_error_code(std::errc::read_only_file_system), nullptr, "error",
       "people.fp5 could not be saved: the disk can only be read, not written to (Read-only "
       "file system)."},
      {"partly-saved", {}, &room_for_a_csv, "done", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder files;
    const fs::path input = write_people(files);
    const std::string before = *sha256_file_hex(input);
    ASSERT_NO_FATAL_FAILURE(preview(input));
    const ScopedHook rename(testing_hooks::before_export_rename, &append_then_fail);
    const ScopedHook room(testing_hooks::export_free_space,
                          c.free_space != nullptr ? c.free_space
                                                  : testing_hooks::export_free_space);
    appended_to = input;
    save_error = c.error;
    export_into(files / "out");
    ASSERT_EQ(wait_phase(c.phase), c.phase);
    // The partly saved screen also names the file that changed.
    json warnings = json::array({changed_line(before, input)});
    if (std::string(c.phase) == "done") warnings.push_back(testing::changed_file_line("people.fp5"));
    EXPECT_EQ(texts(".warning-note"), warnings);
    EXPECT_FALSE(claims_untouched()) << text("main");
    EXPECT_EQ(texts(".reassurance"), json::array());
    if (c.reason != nullptr) {
      EXPECT_EQ(texts(".failure-reasons li"), json::array({c.reason}));
    }
    shots(kShots, std::string("01-changed-") + c.name);
    click("[data-action=reset]");
    ASSERT_EQ(wait_phase("idle"), "idle");
  }
}

// A file appended to while it is scanned: its checksum changes between the
// run's two digests (the first open of the file), and the run reads it
// changed (the second).
TEST_F(PageOriginalTest, AChecksumThatChangedDuringTheScanIsDrawnAsAWarning) {
  TempFolder files;
  const fs::path input = write_people(files);
  const std::string before = *sha256_file_hex(input);
  {
    testing::ChangeOnOpen appending(input, 2, "edited elsewhere");
    if (!appending.watching()) GTEST_SKIP() << appending.error();
    ASSERT_NO_FATAL_FAILURE(preview(input));
    ASSERT_TRUE(appending.changed());
  }
  const std::string heading = testing::checksum_changed_line("scan", before, *sha256_file_hex(input));
  // The card's heading, its mark, and their colours: the warning's, with
  // ink text, never the success green and check.
  EXPECT_EQ(page_json(R"(const card = document.querySelector(".integrity-card");
                 const heading = card.querySelector("h2");
                 const mark = card.querySelector(".shield");
                 const shown = (el, key) => getComputedStyle(el)[key];
                 return JSON.stringify({
                   classes: card.className,
                   heading: heading.textContent.slice(mark.textContent.length),
                   mark: mark.textContent,
                   headingColour: shown(heading, "color"),
                   markColour: shown(mark, "backgroundColor"),
                 });)"),
            json({{"classes", "card integrity-card warn"},
                  {"heading", heading},
                  {"mark", "!"},
                  {"headingColour", "rgb(23, 32, 51)"},
                  {"markColour", "rgb(176, 106, 26)"}}));
  // The file is also warned of by name, and nothing says it was left as
  // it was.
  const json warnings = texts(".preview-card .warning-note");
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), testing::changed_file_line("people.fp5")),
            warnings.end())
      << warnings.dump();
  EXPECT_FALSE(claims_untouched()) << text("main");
  click("#checks-toggle");
  shots(kShots, "06-changed-during-scan");
}

// ---- Reasons in plain words.

TEST_F(PageOriginalTest, ANameTooLongForTheDiskIsSaidWithoutItsPathOrNumber) {
  TempFolder files;
  const fs::path input = files / (std::string(246, 'n') + ".fp5");
  write_table_file(input, quillory::testing::people_spec());
  ASSERT_NO_FATAL_FAILURE(preview(input));
  export_into(files / "out");
  ASSERT_EQ(wait_phase("done"), "done");
  EXPECT_EQ(text(".done-banner"), "Partly exported \u2014 some files could not be saved");
  EXPECT_EQ(texts(".failure-reasons li"),
            json::array({std::string(246, 'n') +
                         ".fp5 could not be saved in full: the name of one of its files would be "
                         "too long for this disk (File name too long)."}));
  EXPECT_EQ(text("main").get<std::string>().find("os error"), std::string::npos);
  // The input was verified: the run's own word on it stands.
  EXPECT_TRUE(claims_untouched());
  shots(kShots, "02-name-too-long");
}

TEST_F(PageOriginalTest, AReadOnlyDiskShortOfRoomIsSaidToBeReadOnly) {
  TempFolder files;
  const fs::path input = write_people(files);
  ASSERT_NO_FATAL_FAILURE(preview(input));
  const ScopedHook room(testing_hooks::export_free_space, &no_room);
  const ScopedHook disk(testing_hooks::export_folder_read_only, &read_only);
  export_into(files / "out");
  ASSERT_EQ(wait_phase("error"), "error");
  EXPECT_EQ(texts(".failure-reasons li"),
            json::array({"people.fp5 could not be saved: the disk can only be read, not written "
                         "to (Read-only file system)."}));
  const std::string shown = text("main");
  EXPECT_EQ(shown.find("bytes"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("room"), std::string::npos) << shown;
  shots(kShots, "03-read-only-disk");
}

// A source that cannot be read is told as a read, not as a saving problem.
// Root reads a file of mode 000, so as root the unreadable source is a link
// to a file that no read gets through.
TEST_F(PageOriginalTest, ASourceThatCannotBeReadIsNotCalledASavingProblem) {
  TempFolder files;
  write_people(files);
  const fs::path locked = files / "locked.fp3";
  std::string cause;
  if (::geteuid() == 0) {
    fs::create_symlink("/proc/self/mem", locked);
    cause = "locked.fp3 could not be read (Input/output error).";
  } else {
    write_file(locked, "anything");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    cause = "locked.fp3 could not be read: you do not have permission to open it (Permission "
            "denied).";
  }
  ASSERT_NO_FATAL_FAILURE(preview(files.path()));
  export_into(files / "out");
  ASSERT_EQ(wait_phase("done"), "done");
  EXPECT_EQ(texts(".failure-reasons li"), json::array({cause}));
  // A folder has no checksum: only what is true is said of the originals.
  EXPECT_FALSE(claims_untouched());
  EXPECT_EQ(page_json(R"(return JSON.stringify([...document.querySelectorAll(".done-card .hint")]
                  .some((p) => p.textContent === "This tool only reads your originals \u2014 nothing was written to them."));)"),
            true);
  shots(kShots, "04-source-not-read");
}

// ---- A creator text is no damage warning.

TEST_F(PageOriginalTest, ACreatorTextSayingDamagedStaysWhereItWas) {
  TempFolder files;
  fixture::TableFileSpec layout = quillory::testing::people_spec();
  layout.creator = "Damaged";
  const fs::path input = files / "creator.fp5";
  write_table_file(input, layout);
  ASSERT_NO_FATAL_FAILURE(preview(input));
  EXPECT_EQ(texts(".preview-card .warning-note"), json::array());
  EXPECT_EQ(page_json(R"(return JSON.stringify([...document.querySelectorAll("#checks-list li")]
                  .some((li) => li.textContent === 'File reports it was created by "Damaged".'));)"),
            true);
  shots(kShots, "05-creator-damaged");
}

}  // namespace
}  // namespace quillory::shell::gtk
