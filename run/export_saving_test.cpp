#include "run/export_saving.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <new>
#include <unistd.h>

#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::folder_names;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

std::string saved_error(const std::expected<fs::path, RunError>& saved) {
  return saved ? std::string("saved as ") + saved->string() : run_error_text(saved.error());
}

struct TakenCase {
  const char* label;
  std::vector<std::string> existing;  // file names present before the save
  std::vector<std::string> folders;   // folder names present before the save
  std::string target;
  std::string expected;
};

void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.label; }

class FreeName : public ::testing::TestWithParam<TakenCase> {};

TEST_P(FreeName, TakesTheFirstFreeNameAndLeavesTheOthersAlone) {
  const TakenCase& c = GetParam();
  TempFolder out;
  for (const auto& name : c.existing) write_file(out / name, "old " + name);
  for (const auto& name : c.folders) fs::create_directory(out / name);

  const auto saved = save_export_file(out / c.target, "new bytes");

  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(*saved, out / c.expected);
  EXPECT_EQ(read_file(*saved), "new bytes");
  for (const auto& name : c.existing) EXPECT_EQ(read_file(out / name), "old " + name);
  auto expected_names = std::set<std::string>(c.existing.begin(), c.existing.end());
  expected_names.insert(c.folders.begin(), c.folders.end());
  expected_names.insert(c.expected);
  EXPECT_EQ(folder_names(out.path()), expected_names);  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeName,
    ::testing::Values(
        TakenCase{"free", {}, {}, "data.csv", "data.csv"},
        TakenCase{"taken", {"data.csv"}, {}, "data.csv", "data (2).csv"},
        TakenCase{"two_taken", {"data.csv", "data (2).csv"}, {}, "data.csv", "data (3).csv"},
        TakenCase{"gap_is_used", {"data.csv", "data (3).csv"}, {}, "data.csv", "data (2).csv"},
        TakenCase{"schema", {"data.SCHEMA.txt"}, {}, "data.SCHEMA.txt", "data.SCHEMA (2).txt"},
        TakenCase{"table_csv", {"data.table2.csv"}, {}, "data.table2.csv", "data.table2 (2).csv"},
        TakenCase{"no_extension", {"notes"}, {}, "notes", "notes (2)"},
        TakenCase{"folder_counts_as_taken", {}, {"data.csv"}, "data.csv", "data (2).csv"}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(SaveExportFile, StalePartialIsReplacedNotKept) {
  TempFolder out;
  write_file(out / ".data.csv.partial", "stale leftovers");
  const auto saved = save_export_file(out / "data.csv", "fresh");
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(read_file(out / "data.csv"), "fresh");
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{"data.csv"});
}

TEST(SaveExportFile, LinkAtThePartialNameIsReplacedNotWrittenThrough) {
  TempFolder out;
  TempFolder elsewhere;
  write_file(elsewhere / "precious.txt", "keep me");
  fs::create_symlink(elsewhere / "precious.txt", out / ".data.csv.partial");
  const auto saved = save_export_file(out / "data.csv", "fresh");
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(read_file(out / "data.csv"), "fresh");
  EXPECT_EQ(read_file(elsewhere / "precious.txt"), "keep me");
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{"data.csv"});
}

TEST(SaveExportFile, BrokenLinkCountsAsFree) {
  TempFolder out;
  fs::create_symlink(out / "nowhere", out / "data.csv");
  const auto saved = save_export_file(out / "data.csv", "x");
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(*saved, out / "data.csv");
  EXPECT_EQ(read_file(out / "data.csv"), "x");
}

TEST(SaveExportFile, CreatesMissingFoldersAndSavesEmptyFiles) {
  TempFolder out;
  const auto saved = save_export_file(out / "new" / "deeper" / "data.csv", "");
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_TRUE(fs::is_regular_file(out / "new" / "deeper" / "data.csv"));
  EXPECT_EQ(fs::file_size(out / "new" / "deeper" / "data.csv"), 0u);
}

TEST(SaveExportFile, WritesLargeBuffersWhole) {
  TempFolder out;
  std::string bytes(48 * 1024 * 1024 + 7, 'q');
  bytes.back() = '!';
  const auto saved = save_export_file(out / "big.json", bytes);
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(read_file(*saved), bytes);
}

TEST(SaveExportFile, ReplacesTheTargetWhenEveryNumberedNameIsTaken) {
  TempFolder out;
  write_file(out / "data.csv", "old");
  for (int n = 2; n <= 9999; ++n) write_file(out / ("data (" + std::to_string(n) + ").csv"), "");
  const auto saved = save_export_file(out / "data.csv", "new");
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(*saved, out / "data.csv");
  EXPECT_EQ(read_file(out / "data.csv"), "new");
  EXPECT_FALSE(fs::exists(out / "data (10000).csv"));
  EXPECT_FALSE(fs::exists(out / ".data.csv.partial"));
}

TEST(SaveExportFile, FailedRenameNamesTheFinalPathAndRemovesThePartial) {
  TempFolder out;
  // Every name taken and the target a folder that holds something: the
  // rename onto it must fail.
  fs::create_directory(out / "notes");
  write_file(out / "notes" / "inside", "keep");
  for (int n = 2; n <= 9999; ++n) write_file(out / ("notes (" + std::to_string(n) + ")"), "");
  const auto saved = save_export_file(out / "notes", "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            (out / "notes").string() + ": Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(out / ".notes.partial"));
  EXPECT_EQ(read_file(out / "notes" / "inside"), "keep");
}

TEST(SaveExportFile, ParentThatIsAFileFailsWithTheParentPath) {
  TempFolder out;
  write_file(out / "blocker", "a file, not a folder");
  const auto saved = save_export_file(out / "blocker" / "sub" / "data.csv", "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            (out / "blocker" / "sub").string() + ": Not a directory (os error 20)");
  EXPECT_EQ(read_file(out / "blocker"), "a file, not a folder");
}

TEST(SaveExportFile, FolderInThePlaceOfThePartialFailsWithThePartialPath) {
  TempFolder out;
  fs::create_directory(out / ".data.csv.partial");
  const auto saved = save_export_file(out / "data.csv", "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            (out / ".data.csv.partial").string() + ": Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(out / "data.csv"));
  EXPECT_TRUE(fs::is_directory(out / ".data.csv.partial"));  // not ours to remove
}

TEST(SaveExportFile, NameLongerThanTheFileSystemAllows) {
  TempFolder out;
  // 245 + ".csv" fits in 255 bytes; the temporary name does not.
  const std::string name = std::string(245, 'n') + ".csv";
  const auto saved = save_export_file(out / name, "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            (out / ("." + name + ".partial")).string() + ": File name too long (os error 36)");
  EXPECT_TRUE(folder_names(out.path()).empty());
}

// Saves under a file-size limit, in a child process, and exits 0 when the
// save failed as it should and left nothing behind.
[[noreturn]] void save_past_file_size_limit(const fs::path& out) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const auto saved = save_export_file(out / "data.csv", std::string(64 * 1024, 'x'));
  const bool ok = !saved &&
                  run_error_text(saved.error()) ==
                      (out / ".data.csv.partial").string() + ": File too large (os error 27)" &&
                  folder_names(out).empty();
  std::_Exit(ok ? 0 : 1);
}

TEST(SaveExportFileDeathTest, WriteCutShortByFileSizeLimitLeavesNothing) {
  TempFolder out;
  EXPECT_EXIT(save_past_file_size_limit(out.path()), ::testing::ExitedWithCode(0), "");
}

// ---- Streaming.

// Streams `bytes` in pieces of `piece` bytes, writing the first four as
// zeros and patching them in at the end, as the ZIP writer does with its
// headers. Stops at the first piece the sink refuses.
ExportProducer in_pieces(std::string bytes, std::size_t piece, int* calls = nullptr) {
  return [bytes = std::move(bytes), piece, calls](ByteSink& sink) -> std::optional<std::string> {
    if (calls != nullptr) ++*calls;
    const std::size_t head = std::min<std::size_t>(4, bytes.size());
    if (!sink.write(std::string(head, '\0'))) return std::nullopt;
    for (std::size_t at = head; at < bytes.size(); at += piece) {
      if (!sink.write(std::string_view(bytes).substr(at, piece))) return std::nullopt;
    }
    sink.patch(0, std::string_view(bytes).substr(0, head));
    return std::nullopt;
  };
}

TEST(SaveExportStream, PiecesAndPatchesMakeTheFileUnderAFreeName) {
  TempFolder out;
  write_file(out / "data.csv", "old");
  write_file(out / ".data (2).csv.partial", "stale leftovers, longer than the new bytes");
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  const auto saved = save_export_stream(out / "data.csv", in_pieces(bytes, 4093));
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(*saved, out / "data (2).csv");
  EXPECT_EQ(read_file(*saved), bytes);
  EXPECT_EQ(read_file(out / "data.csv"), "old");
  EXPECT_EQ(folder_names(out.path()), (std::set<std::string>{"data.csv", "data (2).csv"}));
}

TEST(SaveExportStream, RefusalBecomesTheMessageAndLeavesNothing) {
  TempFolder out;
  write_file(out / "book.xlsx", "old");
  const auto saved = save_export_stream(out / "book.xlsx", [](ByteSink& sink) {
    sink.write("half an archive");
    return std::optional<std::string>("the workbook is too large for a ZIP archive (4 GiB limit)");
  });
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            "the workbook is too large for a ZIP archive (4 GiB limit)");
  EXPECT_EQ(read_file(out / "book.xlsx"), "old");
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{"book.xlsx"});
}

// Running out of memory while an export is built is not handled here, but
// the in-process run survives it: no temporary file may stay behind.
TEST(SaveExportStream, ProducerThatThrowsLeavesNoPartial) {
  TempFolder out;
  write_file(out / "data.csv", "old");
  const ExportProducer throws_midway = [](ByteSink& sink) -> std::optional<std::string> {
    sink.write("half of it");
    throw std::bad_alloc();
  };
  EXPECT_THROW(save_export_stream(out / "data.csv", throws_midway), std::bad_alloc);
  EXPECT_EQ(read_file(out / "data.csv"), "old");
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{"data.csv"});
}

struct StreamFailureCase {
  const char* label;
  std::vector<std::string> folders;  // folder names made before the save
  std::string target;
  std::string error_path;  // relative to the folder
  std::string error_text;
};

void PrintTo(const StreamFailureCase& c, std::ostream* os) { *os << c.label; }

class StreamFailures : public ::testing::TestWithParam<StreamFailureCase> {};

// The temporary file cannot be made: the producer never runs and the error
// names the temporary path; a folder in its place is left alone.
TEST_P(StreamFailures, NameThePathAndLeaveNoFile) {
  const StreamFailureCase& c = GetParam();
  TempFolder out;
  for (const auto& name : c.folders) fs::create_directory(out / name);
  int calls = 0;
  const auto saved = save_export_stream(out / c.target, in_pieces("bytes", 2, &calls));
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()), (out / c.error_path).string() + ": " + c.error_text);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>(c.folders.begin(), c.folders.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamFailures,
    ::testing::Values(
        StreamFailureCase{"folder_at_the_partial", {".data.csv.partial"}, "data.csv",
                          ".data.csv.partial", "Is a directory (os error 21)"},
        StreamFailureCase{"name_too_long", {}, std::string(245, 'n') + ".csv",
                          "." + std::string(245, 'n') + ".csv.partial",
                          "File name too long (os error 36)"}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(SaveExportStream, PatchOfBytesNeverWrittenFailsTheSave) {
  TempFolder out;
  const auto saved = save_export_stream(out / "data.csv", [](ByteSink& sink) {
    sink.write("abc");
    EXPECT_FALSE(sink.patch(2, "xy"));
    EXPECT_FALSE(sink.write("more"));  // the sink stays failed
    return std::optional<std::string>();
  });
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            (out / ".data.csv.partial").string() + ": Invalid argument (os error 22)");
  EXPECT_TRUE(folder_names(out.path()).empty());
}

TEST(SaveExportStream, FailedRenameNamesTheFinalPathAndRemovesThePartial) {
  TempFolder out;
  fs::create_directory(out / "notes");
  write_file(out / "notes" / "inside", "keep");
  for (int n = 2; n <= 9999; ++n) write_file(out / ("notes (" + std::to_string(n) + ")"), "");
  const auto saved = save_export_stream(out / "notes", in_pieces("some bytes", 3));
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            (out / "notes").string() + ": Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(out / ".notes.partial"));
  EXPECT_EQ(read_file(out / "notes" / "inside"), "keep");
}

// Streams past a file-size limit in a child process and exits 0 when the
// save failed with the temporary path, the producer stopped at the first
// refused piece, and nothing was left behind.
[[noreturn]] void stream_past_file_size_limit(const fs::path& out) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{64 * 1024, 64 * 1024};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  int refused = 0;
  const auto saved = save_export_stream(out / "data.json", [&refused](ByteSink& sink) {
    for (int i = 0; i < 1000; ++i) {
      if (!sink.write(std::string(1000, 'x'))) {
        ++refused;
        break;
      }
    }
    return std::optional<std::string>();
  });
  const bool ok = !saved &&
                  run_error_text(saved.error()) ==
                      (out / ".data.json.partial").string() + ": File too large (os error 27)" &&
                  refused == 1 && folder_names(out).empty();
  std::_Exit(ok ? 0 : 1);
}

TEST(SaveExportStreamDeathTest, WriteCutShortByFileSizeLimitLeavesNothing) {
  TempFolder out;
  EXPECT_EXIT(stream_past_file_size_limit(out.path()), ::testing::ExitedWithCode(0), "");
}

TEST(JoinExportPath, AddsOneComponent) {
  EXPECT_EQ(join_export_path("/out", "data.csv"), fs::path("/out/data.csv"));
  EXPECT_EQ(join_export_path("/out/", "data.csv"), fs::path("/out/data.csv"));
  EXPECT_EQ(join_export_path("", "data.csv"), fs::path("data.csv"));
}

}  // namespace
}  // namespace quillory
