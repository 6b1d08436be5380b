/*
 * Tests run_rescue with a recorder standing in for the run, so each call shows whether the run
 * started and with which arguments. A failing call must answer one text, run nothing, and leave
 * the previous report in the working folder. The cases then cover folders that cannot be made, the
 * argument list of each phase, when a report copy is kept beside the exports, and the integrity
 * record when the input changes during the run. They also cover inputs inside the working folder,
 * names that are not UTF-8, and real runs through the default overload.
 */
#include "shell/run_rescue.h"

#include <gtest/gtest.h>

#include <functional>

#include "run/testing/temp_folder.h"
#include "shell/export_folder_guard.h"
#include "shell/sha256_file.h"
#include "shell/testing/app_data_home.h"
#include "shell/testing/as_other_user.h"
#include "shell/xdg_app_data.h"

namespace quillory::shell {
namespace {

using quillory::testing::folder_names;
using quillory::testing::read_file;
using quillory::testing::write_file;
namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The integrity record's text for a folder input; the tests below expect it for an input removed
// during the run too.
const std::string kSkipped = "Input is a folder \u2014 per-file checks are done by the tool itself.";

// The world of one call: the data home, an input file outside it and the
// previous run's report in the working folder.
struct World {
  // Declared before input and old_report, whose initialisers read it; members initialise in
  // declaration order.
  testing::AppDataHome home;
  XdgAppDataResolver resolver;
  fs::path input = home.outside() / "orders.fp5";
  fs::path old_report = home.working() / "recovery-report.json";

  // The old report stays untouched by any call refused before the working folder is cleared, which
  // the failure tests check.
  World() {
    write_file(input, "database bytes");
    fs::create_directories(home.working());
    write_file(old_report, "old report");
  }
  std::string working(const char* name) const { return (home.working() / name).string(); }
};

// A stand-in run that records its argument list and can act while it runs.
struct Recorder {
  // Empty until the run is called, so has_value tells whether run_rescue got that far; each call
  // overwrites it.
  std::optional<Texts> seen;
  // Called inside the run, after the folders are prepared and before the after-run integrity
  // check, so it can inspect the folders or change the input.
  std::function<void(const Texts&)> during = [](const Texts&) {};
  RunOutput output{0, "", ""};

  // The function captures this, so the Recorder must outlive every call made through it.
  InProcessRun run() {
    return [this](std::span<const std::string> args) {
      seen = Texts(args.begin(), args.end());
      during(*seen);
      return output;
    };
  }
};

// Each case builds its arguments from the world and gives the exact text expected.
struct FailureCase {
  const char* label;
  std::function<RescueArgs(World&)> call;
  std::function<std::string(const World&)> text;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class RescueFailure : public ::testing::TestWithParam<FailureCase> {};

// Phase names are matched exactly, so Preview is unknown. The phase is also checked before the
// input, so an empty phase with a missing input reports the phase.
TEST_P(RescueFailure, AnswersTheTextRunsNothingAndLeavesTheWorkingFolder) {
  World world;
  const RescueArgs args = GetParam().call(world);
  Recorder recorder;
  const auto result = run_rescue(args, world.resolver, recorder.run());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), GetParam().text(world));
  EXPECT_FALSE(recorder.seen.has_value());
  // Every refusal comes before the working folder is removed, so the previous report is still
  // there.
  EXPECT_EQ(read_file(world.old_report), "old report");
  EXPECT_EQ(folder_names(world.home.working()), std::set<std::string>{"recovery-report.json"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RescueFailure,
    ::testing::Values(
        FailureCase{"no application-data folder",
                    [](World& w) {
                      // With no data home the resolver fails, and that is the first check.
                      w.home.forget();
                      return RescueArgs{w.input.string(), std::nullopt, "preview", false};
                    },
                    [](const World&) { return "Could not resolve a working folder: unknown path"; }},
        FailureCase{"unknown phase",
                    [](World& w) { return RescueArgs{w.input.string(), std::nullopt, "Preview", false}; },
                    [](const World&) { return "internal: unknown run phase Preview"; }},
        FailureCase{"unknown phase comes before a missing input",
                    [](World&) { return RescueArgs{"/nonexistent/x.fp5", std::nullopt, "", false}; },
                    [](const World&) { return "internal: unknown run phase "; }},
        FailureCase{"missing input",
                    [](World& w) {
                      return RescueArgs{(w.home.outside() / "gone.fp5").string(), std::nullopt,
                                        "preview", false};
                    },
                    [](const World& w) {
                      return "The chosen item no longer exists: " +
                             (w.home.outside() / "gone.fp5").string();
                    }},
        FailureCase{"empty input",
                    [](World&) { return RescueArgs{"", std::nullopt, "export", false}; },
                    [](const World&) { return "The chosen item no longer exists: "; }},
        FailureCase{"input is a dangling link",
                    [](World& w) {
                      // A dangling link fails the existence check, which follows links; the text
                      // keeps the ./ as sent.
                      fs::create_symlink(w.home.outside() / "gone.fp5", w.home.outside() / "link.fp5");
                      return RescueArgs{(w.home.outside() / "./link.fp5").string(), std::nullopt,
                                        "preview", false};
                    },
                    [](const World& w) {
                      return "The chosen item no longer exists: " +
                             (w.home.outside() / "./link.fp5").string();
                    }},
        FailureCase{"export folder with something in it",
                    [](World& w) {
                      // Without overwriteConfirmed, a folder holding any file is refused, and the
                      // refusal names that file.
                      fs::create_directories(w.home.outside() / "out");
                      write_file(w.home.outside() / "out" / "orders.csv", "x");
                      return RescueArgs{w.input.string(), (w.home.outside() / "out").string(),
                                        "export", false};
                    },
                    [](const World&) { return export_folder_refusal("orders.csv"); }},
        FailureCase{"preview phase with a full export folder is guarded too",
                    [](World& w) {
                      // The guard looks at whether an export folder was given, not at the phase,
                      // so a preview is refused too.
                      fs::create_directories(w.home.outside() / "out");
                      write_file(w.home.outside() / "out" / "desktop.ini", "x");
                      return RescueArgs{w.input.string(), (w.home.outside() / "out").string(),
                                        "preview", false};
                    },
                    [](const World&) { return export_folder_refusal("desktop.ini"); }}));

TEST(RescueFolders, WorkingFolderThatCannotBeCreated) {
  testing::AppDataHome home;
  // A file where the application folder should be lets the working folder path resolve, but makes
  // creating it fail with ENOTDIR.
  write_file(home.app_folder(), "a file where the folder should be");
  Recorder recorder;
  const auto result = run_rescue({home.outside().string(), std::nullopt, "preview", false},
                                 XdgAppDataResolver(), recorder.run());
  EXPECT_EQ(result.error(), "Could not prepare the working folder: Not a directory (os error 20)");
  EXPECT_FALSE(recorder.seen.has_value());
}

TEST(RescueFolders, ExportFolderThatCannotBeCreated) {
  World world;
  write_file(world.home.outside() / "file", "x");
  Recorder recorder;
  const auto result =
      run_rescue({world.input.string(), (world.home.outside() / "file" / "out").string(), "export",
                  false},
                 world.resolver, recorder.run());
  // The export folder's parent is a file, so creating it fails. By then the working folder has
  // already been emptied and made anew, which is why the old report is gone.
  EXPECT_EQ(result.error(), "Could not create the export folder: Not a directory (os error 20)");
  EXPECT_FALSE(recorder.seen.has_value());
  // The working folder was made anew before.
  EXPECT_TRUE(folder_names(world.home.working()).empty());
}

TEST(RescueFolders, PreviewFolderThatCannotBeCreated) {
  // A working folder that an ordinary user can neither remove nor write in.
  World world;
  // The call runs inside holds_as_other_user, and the lambda answers whether the expected refusal
  // came and the run stayed unstarted.
  const bool holds = testing::holds_as_other_user([&] {
    Recorder recorder;
    const auto result =
        run_rescue({world.input.string(), std::nullopt, "preview", false}, world.resolver,
                   recorder.run());
    return !result &&
           result.error() == "Could not prepare the preview folder: Permission denied (os error 13)" &&
           !recorder.seen;
  });
  EXPECT_TRUE(holds);
}

TEST(RescueRun, PreviewIntoTheWorkingFolder) {
  World world;
  // A leftover from an earlier run, which the clearing must remove.
  write_file(world.home.working() / "leftover.csv", "x");
  Recorder recorder;
  recorder.during = [&](const Texts&) {
    // The run finds a fresh working folder with only its exports folder.
    EXPECT_EQ(folder_names(world.home.working()), std::set<std::string>{"exports"});
    // A report with escaped quotes, to show the JSON comes back byte for byte.
    write_file(world.home.working() / "recovery-report.json", "{\"files\": [\"a \\\"b\\\"\"]}\n");
  };
  recorder.output = {0, "", ""};
  const auto result =
      run_rescue({world.input.string(), std::nullopt, "preview", false}, world.resolver, recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  // The preview template gives input, report and export folder, then --preview-rows 5. With no
  // export folder given, the exports folder inside the working folder is used.
  EXPECT_EQ(*recorder.seen,
            (Texts{"--input", world.input.string(), "--report", world.working("recovery-report.json"),
                   "--export-dir", world.working("exports"), "--preview-rows", "5"}));
  const std::string digest = *sha256_file_hex(world.input);
  // The input is untouched, so the digests before and after match and verified is set; exportDir
  // is empty because none was given.
  EXPECT_EQ(*result, (RunResult{0, "{\"files\": [\"a \\\"b\\\"\"]}\n", "", "", "",
                                IntegrityRecord{"SHA-256", digest, digest, true, std::nullopt}}));
}

TEST(RescueRun, ExportIntoANewFolderWithItsParents) {
  World world;
  const std::string out = (world.home.outside() / "new" / "deeper" / "out").string();
  Recorder recorder;
  // The missing parents are created before the run starts.
  recorder.during = [&](const Texts&) { EXPECT_TRUE(fs::is_directory(out)); };
  recorder.output = {4, "", "Saved 1 of 3 files."};
  const auto result = run_rescue({world.input.string(), out, "export", false}, world.resolver,
                                 recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  // The export template has no preview rows.
  EXPECT_EQ(*recorder.seen, (Texts{"--input", world.input.string(), "--report",
                                   world.working("recovery-report.json"), "--export-dir", out}));
  // The exit code and stream texts come back as the run gave them.
  EXPECT_EQ(result->exitCode, 4);
  EXPECT_EQ(result->stderrText, "Saved 1 of 3 files.");
  EXPECT_EQ(result->exportDir, out);
  EXPECT_EQ(result->reportJson, "");  // the run wrote none, and the old one is gone
  // An export with its own folder makes no exports folder in the working folder.
  EXPECT_FALSE(fs::exists(world.home.working() / "exports"));
}

TEST(RescueRun, ConfirmedExportIntoAFullFolder) {
  World world;
  const fs::path out = world.home.outside() / "out";
  fs::create_directories(out);
  write_file(out / "orders.csv", "keep me");
  Recorder recorder;
  // Confirmation lets a non-empty folder through, and in a preview the given folder replaces the
  // working folder's exports.
  const auto result =
      run_rescue({world.input.string(), out.string(), "preview", true}, world.resolver, recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(recorder.seen->size(), 8u);  // the preview template, with that folder
  // Index 5 is the value after --export-dir.
  EXPECT_EQ((*recorder.seen)[5], out.string());
  // Only the recorder ran, so the file is as written; run_rescue itself clears nothing in the
  // export folder.
  EXPECT_EQ(read_file(out / "orders.csv"), "keep me");
  EXPECT_EQ(result->exportDir, out.string());
}

TEST(RescueRun, ExportPhaseWithoutAFolderUsesTheWorkingFolder) {
  World world;
  Recorder recorder;
  const auto result =
      run_rescue({world.input.string(), std::nullopt, "export", false}, world.resolver, recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*recorder.seen, (Texts{"--input", world.input.string(), "--report",
                                   world.working("recovery-report.json"), "--export-dir",
                                   world.working("exports")}));
  // exportDir answers what was given, and nothing was given here.
  EXPECT_EQ(result->exportDir, "");
}

TEST(RescueRun, EmptyExportFolderTextIsAnExportThatCreatesNothing) {
  World world;
  // An empty export path would be relative to the current folder, so the test checks that nothing
  // appeared there.
  const auto before = folder_names(fs::current_path());
  Recorder recorder;
  const auto result =
      run_rescue({world.input.string(), std::string(), "export", false}, world.resolver, recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  // A present but empty exportDir is an export call. The empty text is passed as the export
  // folder, and create_folders makes nothing for it.
  EXPECT_EQ(recorder.seen->back(), "");
  EXPECT_EQ((*recorder.seen)[4], "--export-dir");
  EXPECT_EQ(result->exportDir, "");
  EXPECT_EQ(folder_names(fs::current_path()), before);
  // Since an export folder was given, even an empty one, no exports folder is made in the working
  // folder either.
  EXPECT_FALSE(fs::exists(world.home.working() / "exports"));
}

TEST(RescueRun, AnInputNamedWithAPlaceholderIsRunAsChosen) {
  World world;
  // A name that looks like a template placeholder is passed at index 1 exactly as chosen, not
  // filled in.
  const fs::path input = world.home.outside() / "orders {exportDir}.fp5";
  write_file(input, "bytes");
  Recorder recorder;
  const auto result =
      run_rescue({input.string(), std::nullopt, "preview", false}, world.resolver, recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ((*recorder.seen)[1], input.string());
  EXPECT_TRUE(result->integrity->verified);
}

// Which runs leave a copy of their report beside the exports, and under
// which name.
struct ReportCopyCase {
  const char* label;
  const char* phase;
  int exit_code;
  bool writes_report;
  bool folder_has_a_report;  // "recovery-report.json" is there already
  const char* copy_name;     // null: no copy
};

void PrintTo(const ReportCopyCase& c, std::ostream* os) { *os << c.label; }

class RescueReportCopy : public ::testing::TestWithParam<ReportCopyCase> {};

TEST_P(RescueReportCopy, KeepsACopyBesideTheExportsUnderAFreeName) {
  const ReportCopyCase& c = GetParam();
  World world;
  const fs::path out = world.home.outside() / "out";
  fs::create_directories(out);
  if (c.folder_has_a_report) write_file(out / "recovery-report.json", "an earlier report");
  Recorder recorder;
  // The run writes the report only in the cases that ask for it; otherwise the report read back is
  // empty.
  recorder.during = [&](const Texts&) {
    if (c.writes_report) write_file(world.home.working() / "recovery-report.json", "{\"files\":[]}");
  };
  recorder.output = {c.exit_code, "", ""};
  // overwriteConfirmed is true, so a folder holding an earlier report passes the guard.
  const auto result =
      run_rescue({world.input.string(), out.string(), c.phase, true}, world.resolver, recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  std::set<std::string> expected;
  if (c.folder_has_a_report) expected.insert("recovery-report.json");
  if (c.copy_name != nullptr) {
    expected.insert(c.copy_name);
    ASSERT_TRUE(result->reportCopy.has_value());
    // reportCopy is the display text of the saved path, the same as the native path here.
    EXPECT_EQ(*result->reportCopy, (out / c.copy_name).string());
    EXPECT_EQ(read_file(out / c.copy_name), result->reportJson);
  } else {
    EXPECT_FALSE(result->reportCopy.has_value()) << *result->reportCopy;
  }
  // The export folder ends up with exactly the earlier report, if any, and the copy, if any.
  EXPECT_EQ(folder_names(out), expected);
  if (c.folder_has_a_report) {
    // The copy takes a free name and never replaces the earlier report.
    EXPECT_EQ(read_file(out / "recovery-report.json"), "an earlier report");
  }
}

// A copy is kept only for an export phase whose exit code is 0 or 4, the codes these labels call
// saved and partly saved, and only when the run wrote a report. Beside an existing report the copy
// becomes recovery-report (2).json.
INSTANTIATE_TEST_SUITE_P(
    Cases, RescueReportCopy,
    ::testing::Values(
        ReportCopyCase{"saved", "export", 0, true, false, "recovery-report.json"},
        ReportCopyCase{"partly saved", "export", 4, true, false, "recovery-report.json"},
        ReportCopyCase{"beside an earlier report", "export", 0, true, true,
                       "recovery-report (2).json"},
        ReportCopyCase{"nothing saved", "export", 3, true, false, nullptr},
        ReportCopyCase{"the run failed", "export", 1, true, false, nullptr},
        ReportCopyCase{"no report written", "export", 0, false, false, nullptr},
        ReportCopyCase{"a preview", "preview", 0, true, false, nullptr}));

// during acts on the input while the run is in progress; skipped means the record should take the
// folder shape.
struct DuringCase {
  const char* label;
  std::function<void(const fs::path& input)> during;
  bool verified;
  bool skipped;
};

void PrintTo(const DuringCase& c, std::ostream* os) { *os << c.label; }

class RescueIntegrity : public ::testing::TestWithParam<DuringCase> {};

TEST_P(RescueIntegrity, InputTouchedDuringTheRun) {
  World world;
  Recorder recorder;
  // The change happens between the hash taken before the run and the one taken after.
  recorder.during = [&](const Texts&) { GetParam().during(world.input); };
  const auto result =
      run_rescue({world.input.string(), std::nullopt, "preview", false}, world.resolver, recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  const IntegrityRecord& record = *result->integrity;
  EXPECT_EQ(record.verified, GetParam().verified);
  EXPECT_EQ(record.skipped.has_value(), GetParam().skipped);
  if (GetParam().skipped) {
    EXPECT_EQ(record, (IntegrityRecord{"SHA-256", "", "", false, kSkipped}));
  } else {
    // Hex text of a SHA-256 digest: 256 bits at 4 bits a character gives 64 characters.
    EXPECT_EQ(record.before.size(), 64u);
    EXPECT_EQ(record.after.size(), 64u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RescueIntegrity,
    ::testing::Values(
        DuringCase{"left alone", [](const fs::path&) {}, true, false},
        DuringCase{"changed", [](const fs::path& input) { write_file(input, "changed"); }, false, false},
        DuringCase{"removed", [](const fs::path& input) { fs::remove(input); }, false, true},
        DuringCase{"replaced by a folder",
                   [](const fs::path& input) {
                     // The input is a folder after the run, so the record takes the skipped shape.
                     fs::remove(input);
                     fs::create_directory(input);
                   },
                   false, true}));

TEST(RescueRun, FolderInputTakesTheSkippedShape) {
  World world;
  Recorder recorder;
  const auto result = run_rescue({world.home.outside().string(), std::nullopt, "preview", false},
                                 world.resolver, recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  // A folder chosen as input gets no digests and verified false, with the skipped text.
  EXPECT_EQ(*result->integrity, (IntegrityRecord{"SHA-256", "", "", false, kSkipped}));
}

TEST(RescueRun, AReportThatIsNotUtf8IsReadAsEmpty) {
  World world;
  Recorder recorder;
  recorder.during = [&](const Texts&) {
    // A byte that is not valid UTF-8, so reading the report fails and reportJson is empty rather
    // than the call failing.
    write_file(world.home.working() / "recovery-report.json", "{\"a\": \"\xff\"}");
  };
  const auto result =
      run_rescue({world.input.string(), std::nullopt, "preview", false}, world.resolver, recorder.run());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->reportJson, "");
}

// ---- Inputs inside the working folder, which every run empties.

struct InsideCase {
  const char* label;
  // Puts the input somewhere and answers the path chosen and the file that
  // must survive.
  std::function<std::pair<fs::path, fs::path>(World&)> place;
};

void PrintTo(const InsideCase& c, std::ostream* os) { *os << c.label; }

class RescueInputInsideWorkingFolder : public ::testing::TestWithParam<InsideCase> {};

TEST_P(RescueInputInsideWorkingFolder, IsRefusedBeforeAnythingIsTouched) {
  World world;
  // kept is written after place, so in the link cases the link exists before its target does.
  const auto [chosen, kept] = GetParam().place(world);
  write_file(kept, "the only copy");
  const std::set<std::string> before = folder_names(world.home.working());
  Recorder recorder;
  // Both phases are refused with the same text, even with an export folder given and confirmed.
  for (const char* phase : {"preview", "export"}) {
    const auto result = run_rescue({chosen.string(), (world.home.outside() / "out").string(),
                                    phase, true},
                                   world.resolver, recorder.run());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), input_in_working_folder_text(chosen));
  }
  EXPECT_FALSE(recorder.seen.has_value());
  EXPECT_EQ(read_file(kept), "the only copy");
  EXPECT_EQ(read_file(world.old_report), "old report");
  EXPECT_EQ(folder_names(world.home.working()), before);
  // The refusal comes before the export folder would be created.
  EXPECT_FALSE(fs::exists(world.home.outside() / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RescueInputInsideWorkingFolder,
    ::testing::Values(
        InsideCase{"directly",
                   [](World& w) {
                     // Straight inside, in the exports folder that the clearing would remove.
                     const fs::path file = w.home.working() / "exports" / "mine.fp5";
                     fs::create_directories(file.parent_path());
                     return std::pair{file, file};
                   }},
        InsideCase{"the working folder itself",
                   [](World& w) {
                     // The working folder itself counts as inside it.
                     return std::pair{w.home.working(), w.home.working() / "mine.fp5"};
                   }},
        InsideCase{"through a link to the file",
                   [](World& w) {
                     const fs::path file = w.home.working() / "mine.fp5";
                     // The link lies outside; only its target, found by canonical_path, is inside.
                     fs::create_symlink(file, w.home.outside() / "link.fp5");
                     return std::pair{w.home.outside() / "link.fp5", file};
                   }},
        InsideCase{"through a linked folder on the way",
                   [](World& w) {
                     // The parent is resolved through the linked folder and the .. step, so the
                     // entry lands inside even though the text starts outside.
                     fs::create_directory_symlink(w.home.app_folder(), w.home.outside() / "app");
                     return std::pair{w.home.outside() / "app" / "preview-staging" / ".." /
                                          "preview-staging" / "mine.fp5",
                                      w.home.working() / "mine.fp5"};
                   }},
        InsideCase{"a link inside that leads out",
                   [](World& w) {
                     const fs::path file = w.home.outside() / "mine.fp5";
                     // The link itself lies inside and would go with the clearing, though what it
                     // leads to is outside.
                     fs::create_symlink(file, w.home.working() / "link.fp5");
                     return std::pair{w.home.working() / "link.fp5", file};
                   }}));

TEST(RescueInputInsideWorkingFolderText, SaysWhereTheFileIsAndWhatToDo) {
  // A byte that is not UTF-8 shows as the replacement character U+FFFD, inside curly quotes.
  EXPECT_EQ(input_in_working_folder_text("/d/com.tollerby.quillory/preview-staging/f\xFCr.fp5"),
            "\u201c/d/com.tollerby.quillory/preview-staging/f\uFFFDr.fp5\u201d is in Quillory's own "
            "working folder, which is emptied at the start of every run, so it can't be read from "
            "there. Nothing has been changed. Move it somewhere else, such as your Documents "
            "folder, and choose it again.");
}

TEST(RescueRun, ASiblingOfTheWorkingFolderIsNoInsideInput) {
  World world;
  // The name only begins like the working folder's name; comparison is by whole components.
  const fs::path input = world.home.app_folder() / "preview-staging2" / "mine.fp5";
  fs::create_directories(input.parent_path());
  write_file(input, "bytes");
  Recorder recorder;
  EXPECT_TRUE(run_rescue({input.string(), std::nullopt, "preview", false}, world.resolver,
                         recorder.run())
                  .has_value());
}

// ---- Names that are not UTF-8 go to the run and back as their bytes.

TEST(RescueRun, PathsThatAreNotUtf8ReachTheRunAsTheirBytes) {
  // The data home's folder name holds a byte that is not UTF-8, so every path below carries it.
  testing::AppDataHome home("data \xE4");
  XdgAppDataResolver resolver;
  const fs::path input = home.outside() / "Adressen f\xFCr.fp5";
  write_file(input, "database bytes");
  const fs::path out = home.outside() / "Sicherung \xE4lt";
  Recorder recorder;
  recorder.during = [&](const Texts&) { write_file(home.working() / "recovery-report.json", "{}"); };

  const auto preview = run_rescue({input.string(), std::nullopt, "preview", false}, resolver,
                                  recorder.run());
  ASSERT_TRUE(preview.has_value()) << preview.error();
  // Each path reaches the run as its raw bytes, with no replacement character.
  EXPECT_EQ(*recorder.seen,
            (Texts{"--input", input.string(), "--report",
                   (home.working() / "recovery-report.json").string(), "--export-dir",
                   (home.working() / "exports").string(), "--preview-rows", "5"}));
  EXPECT_EQ(preview->reportJson, "{}");
  EXPECT_TRUE(preview->integrity->verified);

  fs::create_directories(out);
  write_file(out / "old \xFC.csv", "mine");
  const auto refused =
      run_rescue({input.string(), out.string(), "export", false}, resolver, recorder.run());
  ASSERT_FALSE(refused.has_value());
  // Only the refusal text, which is for showing, has the byte replaced.
  EXPECT_EQ(refused.error(), export_folder_refusal("old \uFFFD.csv"));

  const auto exported =
      run_rescue({input.string(), out.string(), "export", true}, resolver, recorder.run());
  ASSERT_TRUE(exported.has_value()) << exported.error();
  EXPECT_EQ((*recorder.seen)[5], out.string());
  EXPECT_EQ(exported->exportDir, out.string());
  // No second folder with a name made readable appeared beside the real ones.
  EXPECT_EQ(folder_names(home.outside()),
            (std::set<std::string>{"Adressen f\xFCr.fp5", "Sicherung \xE4lt"}));
}

TEST(RescueFailureText, AMissingInputThatIsNotUtf8IsShownReadably) {
  World world;
  Recorder recorder;
  const fs::path gone = world.home.outside() / "gone \xFC.fp5";
  // The missing input's text replaces the byte for showing.
  EXPECT_EQ(run_rescue({gone.string(), std::nullopt, "preview", false}, world.resolver,
                       recorder.run())
                .error(),
            "The chosen item no longer exists: " +
                (world.home.outside() / "gone \uFFFD.fp5").string());
}

TEST(RescueRealRun, PreviewAndExportOfARealFile) {
  World world;
  const std::string input = QUILLORY_EXAMPLE_FILE;
  // The two-argument overload does the real run in process, on the example file named by the
  // macro.
  const auto preview = run_rescue({input, std::nullopt, "preview", false}, world.resolver);
  ASSERT_TRUE(preview.has_value()) << preview.error();
  EXPECT_EQ(preview->exitCode, 0) << preview->stderrText;
  EXPECT_EQ(preview->stderrText, "");
  EXPECT_TRUE(preview->reportJson.starts_with("{"));
  // reportJson is the report the run left in the working folder, read back unchanged.
  EXPECT_EQ(preview->reportJson, read_file(world.home.working() / "recovery-report.json"));
  EXPECT_EQ(preview->integrity->before, *sha256_file_hex(input));
  EXPECT_TRUE(preview->integrity->verified);

  const fs::path out = world.home.outside() / "export";
  const auto exported = run_rescue({input, out.string(), "export", false}, world.resolver);
  ASSERT_TRUE(exported.has_value()) << exported.error();
  EXPECT_EQ(exported->exitCode, 0) << exported->stderrText;
  // The export wrote files into a folder that did not exist before.
  EXPECT_FALSE(folder_names(out).empty());
  EXPECT_EQ(exported->exportDir, out.string());
  EXPECT_FALSE(fs::exists(world.home.working() / "exports"));
}

TEST(RescueRealRun, EverythingNamedWithBytesThatAreNotUtf8) {
  testing::AppDataHome home("Daten \xE4");
  XdgAppDataResolver resolver;
  const fs::path input = home.outside() / "Adressen f\xFCr.fp5";
  // The example file is copied under a name holding a byte that is not UTF-8.
  fs::copy_file(QUILLORY_EXAMPLE_FILE, input);
  const auto preview = run_rescue({input.string(), std::nullopt, "preview", false}, resolver);
  ASSERT_TRUE(preview.has_value()) << preview.error();
  EXPECT_EQ(preview->exitCode, 0) << preview->stderrText;
  EXPECT_TRUE(preview->reportJson.starts_with("{"));

  const fs::path out = home.outside() / "Sicherung \xE4lt";
  const auto exported = run_rescue({input.string(), out.string(), "export", false}, resolver);
  ASSERT_TRUE(exported.has_value()) << exported.error();
  EXPECT_EQ(exported->exitCode, 0) << exported->stderrText;
  EXPECT_FALSE(folder_names(out).empty());
  // No look-alike folder anywhere.
  EXPECT_EQ(folder_names(home.outside()),
            (std::set<std::string>{"Adressen f\xFCr.fp5", "Sicherung \xE4lt"}));
  // The home's parent holds only the home itself, so no folder was made under a readable
  // look-alike name.
  EXPECT_EQ(folder_names(home.root().parent_path()), std::set<std::string>{"Daten \xE4"});
}

}  // namespace
}  // namespace quillory::shell
