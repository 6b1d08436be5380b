/*
 * Checks the export saving functions against a real temporary folder: which free name is chosen
 * among taken files, folders and dangling links; that unrelated entries are left untouched; what
 * happens when a name is taken just before the rename; the room check; streamed and patched bytes;
 * producer refusals and throws; and replacing the report while keeping its permission bits, owner,
 * group and ACL. Tests install the saving code's hooks through ScopedHook to take names, report
 * free space or fail the naming, and many tests run once for each SaveMode. Cases that need a
 * file-size limit or another user run in a child process, so the limit or the changed identity
 * never reaches the test runner. Most tests end by comparing the folder's names with an exact set,
 * so any leftover temporary file fails them.
 */
#include "run/export_saving.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <acl/libacl.h>

#include <algorithm>
#include <csignal>
#include <new>
#include <unistd.h>

#include "run/testing/save_hooks.h"
#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::folder_names;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

// Text for an assertion message: on an unexpected success it shows where the bytes went, otherwise
// it shows the error text.
std::string saved_error(const std::expected<fs::path, RunError>& saved) {
  return saved ? std::string("saved as ") + saved->string() : run_error_text(saved.error());
}

// One free-name case: the entries made before the save and the name the save should land on.
// `dangling` defaults to empty, so most cases leave it out.
struct TakenCase {
  const char* label;
  std::vector<std::string> existing;  // file names present before the save
  std::vector<std::string> folders;   // folder names present before the save
  std::string target;
  std::string expected;
  std::vector<std::string> dangling = {};  // links to nothing present before the save
};

// gtest finds PrintTo by argument lookup when it prints a parameter; printing only the label keeps
// failure output short.
void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.label; }

class FreeName : public ::testing::TestWithParam<TakenCase> {};

// Every entry made beforehand must keep its content, and the folder must then hold exactly those
// names plus the one saved name.
TEST_P(FreeName, TakesTheFirstFreeNameAndLeavesTheOthersAlone) {
  const TakenCase& c = GetParam();
  TempFolder out;
  for (const auto& name : c.existing) write_file(out / name, "old " + name);
  for (const auto& name : c.folders) fs::create_directory(out / name);
  // Each link points at out/nowhere, which is never created. symlink_status still sees a link, so
  // is_taken counts the name as taken even though exists() on the link is false.
  for (const auto& name : c.dangling) fs::create_symlink(out / "nowhere", out / name);

  const auto saved = save_export_file(out / c.target, "new bytes");

  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(*saved, out / c.expected);
  EXPECT_EQ(read_file(*saved), "new bytes");
  for (const auto& name : c.existing) EXPECT_EQ(read_file(out / name), "old " + name);
  auto expected_names = std::set<std::string>(c.existing.begin(), c.existing.end());
  expected_names.insert(c.folders.begin(), c.folders.end());
  expected_names.insert(c.dangling.begin(), c.dangling.end());
  expected_names.insert(c.expected);
  EXPECT_EQ(folder_names(out.path()), expected_names);  // no temporary file left
  for (const auto& name : c.dangling) {
    // The links still point at the same missing target, so the save neither followed nor replaced
    // them.
    EXPECT_EQ(fs::read_symlink(out / name), out / "nowhere");
    EXPECT_FALSE(fs::exists(out / "nowhere"));
  }
}

// These cases trace first_free. With data.csv and data (3).csv taken, n=1 is taken and n=2 is
// free, so the gap at 2 is used rather than 4. The schema and table_csv cases show that " (N)"
// goes before the last extension only, and no_extension shows that a name without one gets it at
// the end.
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
        TakenCase{"folder_counts_as_taken", {}, {"data.csv"}, "data.csv", "data (2).csv"},
        TakenCase{"dangling_link_counts_as_taken", {}, {}, "data.csv", "data (2).csv",
                  {"data.csv"}},
        TakenCase{"dangling_numbered_link_too", {"data.csv"}, {}, "data.csv", "data (3).csv",
                  {"data (2).csv"}}),
    [](const auto& tc) { return std::string(tc.param.label); });

// ---- Entries at the names other runs write under: never touched.

// Whether saving may use files without a name, or must make hidden ones.
struct SaveMode {
  const char* label;
  bool unnamed_refused;
};
// Each mode test runs twice: once with unnamed files allowed, and once with them refused through
// the hook.
const SaveMode kModes[] = {{"unnamed", false}, {"hidden_name", true}};
void PrintTo(const SaveMode& m, std::ostream* os) { *os << m.label; }
std::string mode_name(const SaveMode& m) { return m.label; }

// An entry at the hidden ".data.csv.partial" name, with a function that builds it.
struct LeftoverCase {
  const char* label;
  // Makes the entries; `elsewhere` is a folder outside the export folder.
  void (*make)(const fs::path& out, const fs::path& elsewhere);
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.label; }

class Leftovers : public ::testing::TestWithParam<std::tuple<LeftoverCase, SaveMode>> {};

// A ".<name>.partial" may be another run's file half written, or a source
// that this very run reads: the save goes on beside it and leaves it as it is.
TEST_P(Leftovers, AreLeftAsTheyAre) {
  const auto& [c, mode] = GetParam();
  // The hook is restored when `refuse` leaves scope, so the mode does not carry over into the next
  // test.
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused, mode.unnamed_refused);
  TempFolder out;
  TempFolder elsewhere;
  write_file(elsewhere / "precious.fp5", "keep me");
  c.make(out.path(), elsewhere.path());
  // After the save, the snapshot with data.csv removed must equal this one: the save may add that
  // single entry and nothing more.
  const auto before = testing::folder_snapshot(out.path());

  const auto saved = save_export_file(out / "data.csv", "fresh");

  ASSERT_TRUE(saved) << saved_error(saved);
  // The plain name is used despite the leftover, because only data.csv itself counts as taken; the
  // hidden entry never pushes the save to a numbered name.
  EXPECT_EQ(*saved, out / "data.csv");
  EXPECT_EQ(read_file(out / "data.csv"), "fresh");
  // Reading the separate folder checks that no link or hard link at the hidden name was written
  // through.
  EXPECT_EQ(read_file(elsewhere / "precious.fp5"), "keep me");
  auto after = testing::folder_snapshot(out.path());
  after.erase("data.csv");
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Leftovers,
    ::testing::Combine(
        ::testing::Values(
            LeftoverCase{"stale_file",
                         [](const fs::path& out, const fs::path&) {
                           write_file(out / ".data.csv.partial", "stale leftovers");
                         }},
            LeftoverCase{"link_to_a_file_elsewhere",
                         [](const fs::path& out, const fs::path& elsewhere) {
                           // A symlink at the hidden name; writing through it would change the
                           // file in the other folder.
                           fs::create_symlink(elsewhere / "precious.fp5", out / ".data.csv.partial");
                         }},
            LeftoverCase{"hard_link_of_a_file_elsewhere",
                         [](const fs::path& out, const fs::path& elsewhere) {
                           // A hard link shares the file's data, so any write or truncation at
                           // this name would show in precious.fp5.
                           fs::create_hard_link(elsewhere / "precious.fp5",
                                                out / ".data.csv.partial");
                         }},
            LeftoverCase{"folder",
                         [](const fs::path& out, const fs::path&) {
                           // A folder with content; removing it or writing into it would change
                           // the snapshot.
                           fs::create_directory(out / ".data.csv.partial");
                           write_file(out / ".data.csv.partial" / "inside", "theirs");
                         }}),
        ::testing::ValuesIn(kModes)),
    [](const auto& tc) {
      // Combined names such as stale_file_unnamed keep every pairing of case and mode distinct.
      return std::string(std::get<0>(tc.param).label) + "_" + mode_name(std::get<1>(tc.param));
    });

TEST(SaveExportFile, CreatesMissingFoldersAndSavesEmptyFiles) {
  TempFolder out;
  // make_parent creates both missing folders through create_directories before any name is looked
  // at. The save then writes zero bytes.
  const auto saved = save_export_file(out / "new" / "deeper" / "data.csv", "");
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_TRUE(fs::is_regular_file(out / "new" / "deeper" / "data.csv"));
  EXPECT_EQ(fs::file_size(out / "new" / "deeper" / "data.csv"), 0u);
}

TEST(SaveExportFile, WritesLargeBuffersWhole) {
  TempFolder out;
  // 48 MiB plus 7 bytes, ending in '!', so a short write would lose the last byte and the
  // comparison would fail.
  std::string bytes(48 * 1024 * 1024 + 7, 'q');
  bytes.back() = '!';
  const auto saved = save_export_file(out / "big.json", bytes);
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(read_file(*saved), bytes);
}

// The text of a save refused because every name is taken.
std::string every_name_taken(const fs::path& target, const std::string& last) {
  // Builds the same text as every_name_taken in the saving code, with `last` as the name of the
  // highest numbered name.
  return target.string() + ": this name and every numbered name up to " + last +
         " are taken; the export was not saved, so that no file is replaced.";
}

void fill_numbered_names(const fs::path& out, const std::string& stem, const std::string& ext) {
  // Creates names 2 to 9999, which is 9998 files. Together with the target itself, every candidate
  // up to kLastNumber is then taken.
  for (int n = 2; n <= 9999; ++n) write_file(out / (stem + " (" + std::to_string(n) + ")" + ext), "");
}

TEST(SaveExportFile, RefusesWhenEveryNumberedNameIsTaken) {
  TempFolder out;
  write_file(out / "data.csv", "old");
  fill_numbered_names(out.path(), "data", ".csv");
  const auto saved = save_export_file(out / "data.csv", "new");
  ASSERT_FALSE(saved);
  // first_free checks 1 to 9999, finds all of them taken, and the save ends before any private
  // file is made.
  EXPECT_EQ(run_error_text(saved.error()), every_name_taken(out / "data.csv", "data (9999).csv"));
  EXPECT_EQ(read_file(out / "data.csv"), "old");
  EXPECT_EQ(folder_names(out.path()).size(), 9999u);  // no temporary file, no 10000th name
}

// A target name longer than the file system allows whose bytes are not
// UTF-8: its temporary file gets the short fallback name, so writing works
// and only the rename fails.
const std::string kTooLongName = "\xFF" + std::string(252, 'n') + ".csv";

// Writing succeeds and only the naming fails, so the error carries the final path as
// path_display_text shows it.
TEST(SaveExportFile, FailedRenameNamesTheFinalPathAndRemovesThePartial) {
  TempFolder out;
  const auto saved = save_export_file(out / kTooLongName, "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            out.path().string() + "/\xEF\xBF\xBD" + std::string(252, 'n') +
                ".csv: File name too long (os error 36)");
  // Empty: the private file made before the failed naming leaves no entry.
  EXPECT_TRUE(folder_names(out.path()).empty());
}

// ---- Names taken between the free-name check and the rename.

// What the hook puts at the name it is shown, the first `times` times.
struct Intruder {
  // What the intruder places at the name, and how many rename attempts it interferes with before
  // it stops.
  enum class Kind { file, dangling_link, folder } kind = Kind::file;
  int times = 1;
  // Counts every attempt, including those after `times` runs out, so a test can check how many
  // names were tried.
  int calls = 0;
};
// Global, because the hook is a plain function pointer and cannot carry state. Each test resets it
// before installing the hook.
Intruder intruder;

std::error_code intrude(const fs::path& final_path) {
  // Once `times` attempts have been interfered with, the intruder does nothing and the rename goes
  // ahead.
  if (intruder.calls++ >= intruder.times) return {};
  switch (intruder.kind) {
    case Intruder::Kind::file: write_file(final_path, "theirs"); break;
    case Intruder::Kind::dangling_link:
      // The link points at a missing entry, so the name is taken even though exists() on it is
      // false.
      fs::create_symlink(final_path.parent_path() / "nowhere", final_path);
      break;
    case Intruder::Kind::folder: fs::create_directory(final_path); break;
  }
  // No error is returned: the intruder only takes the name, and name_no_replace then fails with
  // file_exists, which makes move_into_place search again.
  return {};
}

struct RaceCase {
  const char* label;
  Intruder::Kind kind;
  std::vector<std::string> existing;  // files present before the save
  std::string expected;               // where the bytes go
  std::string taken;                  // what the intruder took
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.label; }

class Race : public ::testing::TestWithParam<RaceCase> {};

TEST_P(Race, NameTakenJustBeforeTheRenameIsLeftAloneAndTheNextIsUsed) {
  const RaceCase& c = GetParam();
  TempFolder out;
  for (const auto& name : c.existing) write_file(out / name, "old");
  // Brace initialization sets only the kind; times stays 1 and calls starts at 0 for each case.
  intruder = Intruder{c.kind};
  const testing::ScopedHook hook(testing_hooks::before_export_rename, &intrude);

  const auto saved = save_export_file(out / "data.csv", "new bytes");

  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(*saved, out / c.expected);
  EXPECT_EQ(read_file(*saved), "new bytes");
  // Two calls: the first at the name found free, which the intruder takes, and the second at the
  // next free name, which it leaves alone.
  EXPECT_EQ(intruder.calls, 2);
  const auto type = fs::symlink_status(out / c.taken).type();
  switch (c.kind) {
    case Intruder::Kind::file: EXPECT_EQ(read_file(out / c.taken), "theirs"); break;
    case Intruder::Kind::dangling_link: EXPECT_EQ(type, fs::file_type::symlink); break;
    // The folder the intruder made is still empty: the save's bytes did not go into it.
    case Intruder::Kind::folder: EXPECT_TRUE(fs::is_empty(out / c.taken)); break;
  }
  for (const auto& name : c.existing) EXPECT_EQ(read_file(out / name), "old");
  auto names = std::set<std::string>(c.existing.begin(), c.existing.end());
  names.insert({c.taken, c.expected});
  EXPECT_EQ(folder_names(out.path()), names);
}

// In file_at_the_free_name, data.csv already exists, so first_free picks 2. The intruder takes
// data (2).csv, and move_into_place searches again from 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Race,
    ::testing::Values(
        RaceCase{"file_at_the_target", Intruder::Kind::file, {}, "data (2).csv", "data.csv"},
        RaceCase{"link_at_the_target", Intruder::Kind::dangling_link, {}, "data (2).csv",
                 "data.csv"},
        RaceCase{"folder_at_the_target", Intruder::Kind::folder, {}, "data (2).csv", "data.csv"},
        RaceCase{"file_at_the_free_name", Intruder::Kind::file, {"data.csv"}, "data (3).csv",
                 "data (2).csv"}),
    [](const auto& tc) { return std::string(tc.param.label); });

// With times = 9999, the intruder takes each name just as it is tried, from data.csv to data
// (9999).csv. first_free then finds nothing past 9999 and the save ends with every_name_taken.
TEST(Race, EveryNameTakenOneByOneEndsWithoutReplacing) {
  TempFolder out;
  intruder = Intruder{Intruder::Kind::file, 9999};
  const testing::ScopedHook hook(testing_hooks::before_export_rename, &intrude);
  const auto saved = save_export_file(out / "data.csv", "new bytes");
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()), every_name_taken(out / "data.csv", "data (9999).csv"));
  EXPECT_EQ(intruder.calls, 9999);
  // data.csv holds the intruder's bytes, not the save's, because the rename never replaces.
  EXPECT_EQ(read_file(out / "data.csv"), "theirs");
  EXPECT_EQ(folder_names(out.path()).size(), 9999u);  // nothing of the save's own
}

// ---- Room on the disk.

std::optional<std::uint64_t> a_megabyte_free(const fs::path&) { return 1'000'000; }
// Returns nothing. check_room then lets the save go on, which is why free_space_unknown saves even
// with a floor far above a megabyte.
std::optional<std::uint64_t> free_space_unknown(const fs::path&) { return std::nullopt; }

// `floor` is passed as size_floor; `saves` tells whether the save should succeed with that free
// space and floor.
struct RoomCase {
  const char* label;
  std::optional<std::uint64_t> (*free_space)(const fs::path&);
  std::uint64_t floor;
  bool saves;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.label; }

class Room : public ::testing::TestWithParam<RoomCase> {};

TEST_P(Room, ExportThatCannotFitIsRefusedBeforeAnythingIsWritten) {
  const RoomCase& c = GetParam();
  TempFolder out;
  // Only free space is changed; the read-only hook keeps its platform default, so a refusal here
  // is the message about room.
  const testing::ScopedHook hook(testing_hooks::export_free_space, c.free_space);
  int calls = 0;
  const auto saved = save_export_stream(
      out / "data.csv",
      [&calls](ByteSink& sink) -> std::optional<std::string> {
        ++calls;
        sink.write("bytes");
        return std::nullopt;
      },
      c.floor);
  if (c.saves) {
    ASSERT_TRUE(saved) << saved_error(saved);
    EXPECT_EQ(read_file(out / "data.csv"), "bytes");
    return;
  }
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            (out / "data.csv").string() + ": not saved: this export needs at least " +
                std::to_string(c.floor) + " bytes, but only 1000000 bytes are free on the disk "
                "that holds " + out.path().string() + ".");
  // The producer never ran, because check_room comes before the private file is made.
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(folder_names(out.path()).empty());
}

// A read-only disk short of room is told as read-only: room would not help.
TEST(Room, ReadOnlyDiskIsSaidBeforeAnyRoom) {
  TempFolder out;
  const testing::ScopedHook room(testing_hooks::export_free_space, &a_megabyte_free);
  // Reports every folder as read-only, so a save that is short of room is reported as read-only
  // instead.
  const testing::ScopedHook read_only(testing_hooks::export_folder_read_only,
                                      +[](const fs::path&) { return true; });
  const auto produce = [](ByteSink& sink) -> std::optional<std::string> {
    sink.write("bytes");
    return std::nullopt;
  };
  // 1'000'001 is one byte more than the reported megabyte, so check_room moves past the room test
  // and asks whether the folder is read-only.
  const auto refused = save_export_stream(out / "data.csv", produce, 1'000'001);
  ASSERT_FALSE(refused);
  EXPECT_EQ(run_error_text(refused.error()),
            (out / "data.csv").string() + ": Read-only file system (os error 30)");
  // Refused before any file was made, so the folder is still empty.
  EXPECT_TRUE(folder_names(out.path()).empty());
  // With room enough, the write itself has the last word.
  EXPECT_TRUE(save_export_stream(out / "data.csv", produce, 1'000'000));
}

// fits_exactly passes because check_room refuses only when free < floor, and 1'000'000 >=
// 1'000'000. no_floor returns before free space is asked for at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Room,
    ::testing::Values(RoomCase{"fits_exactly", &a_megabyte_free, 1'000'000, true},
                      RoomCase{"one_byte_over", &a_megabyte_free, 1'000'001, false},
                      RoomCase{"far_over", &a_megabyte_free, 3'600'120'001, false},
                      RoomCase{"free_space_unknown", &free_space_unknown, 3'600'120'001, true},
                      RoomCase{"no_floor", &a_megabyte_free, 0, true}),
    [](const auto& tc) { return std::string(tc.param.label); });

// The target's parent goes through a regular file, so create_directories fails.
TEST(SaveExportFile, ParentThatIsAFileFailsWithTheParentPath) {
  TempFolder out;
  write_file(out / "blocker", "a file, not a folder");
  const auto saved = save_export_file(out / "blocker" / "sub" / "data.csv", "x");
  ASSERT_FALSE(saved);
  // make_parent reports the folder it tried to create, out/blocker/sub, not the target path.
  EXPECT_EQ(run_error_text(saved.error()),
            (out / "blocker" / "sub").string() + ": Not a directory (os error 20)");
  // The file in the way is not changed.
  EXPECT_EQ(read_file(out / "blocker"), "a file, not a folder");
}

class LongName : public ::testing::TestWithParam<SaveMode> {};

// A name the file system takes is saved, however little room it leaves
// for a hidden name beside it.
TEST_P(LongName, ThatFitsIsSaved) {
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused,
                                   GetParam().unnamed_refused);
  TempFolder out;
  // A 255-byte name: 251 characters plus ".csv".
  const std::string name = std::string(251, 'n') + ".csv";
  const auto saved = save_export_file(out / name, "x");
  ASSERT_TRUE(saved) << saved_error(saved);
  EXPECT_EQ(read_file(out / name), "x");
  // Only that name stays, in either mode.
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Modes, LongName, ::testing::ValuesIn(kModes),
                         [](const auto& tc) { return mode_name(tc.param); });

// Saves under a file-size limit, in a child process, and exits 0 when the
// save failed as it should and left nothing behind.
[[noreturn]] void save_past_file_size_limit(const fs::path& out) {
  // SIGXFSZ would kill the child when a write crosses the limit. With the signal ignored, the
  // write fails with an error instead.
  std::signal(SIGXFSZ, SIG_IGN);
  // A limit of 4096 bytes against a 64 KiB write, so the write is cut short.
  const rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const auto saved = save_export_file(out / "data.csv", std::string(64 * 1024, 'x'));
  const bool ok = !saved &&
                  run_error_text(saved.error()) ==
                      (out / "data.csv").string() + ": File too large (os error 27)" &&
                  folder_names(out).empty();
  // _Exit ends the child at once, without destructors or exit handlers; only the exit code reports
  // the outcome to EXPECT_EXIT.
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
  // The lambda owns its copy of `bytes`, so the producer stays valid after in_pieces returns.
  return [bytes = std::move(bytes), piece, calls](ByteSink& sink) -> std::optional<std::string> {
    if (calls != nullptr) ++*calls;
    // head is at most 4. For "some bytes" it is 4; for a 2-byte string it would be 2.
    const std::size_t head = std::min<std::size_t>(4, bytes.size());
    // Returns no refusal when a write is refused: the sink already holds the error, which fill
    // reports first.
    if (!sink.write(std::string(head, '\0'))) return std::nullopt;
    // For 300000 bytes in pieces of 4093, the writes start at offsets 4, 4097, 8190 and so on, and
    // the last piece is shorter.
    for (std::size_t at = head; at < bytes.size(); at += piece) {
      if (!sink.write(std::string_view(bytes).substr(at, piece))) return std::nullopt;
    }
    // After all pieces, the real first bytes are written over the zeros at offset 0.
    sink.patch(0, std::string_view(bytes).substr(0, head));
    return std::nullopt;
  };
}

TEST(SaveExportStream, PiecesAndPatchesMakeTheFileUnderAFreeName) {
  TempFolder out;
  write_file(out / "data.csv", "old");
  std::string bytes;
  // 300000 bytes cycling through a to z, so a misplaced piece or patch changes the content.
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  const auto saved = save_export_stream(out / "data.csv", in_pieces(bytes, 4093));
  ASSERT_TRUE(saved) << saved_error(saved);
  // data.csv already exists, so first_free picks 2.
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
    // The producer wrote bytes and then returned a message. fill checks the sink's error first,
    // finds none, and passes the message on unchanged.
    return std::optional<std::string>("the workbook is too large for a ZIP archive (4 GiB limit)");
  });
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            "the workbook is too large for a ZIP archive (4 GiB limit)");
  EXPECT_EQ(read_file(out / "book.xlsx"), "old");
  // The half-written archive was never named, so only the old workbook remains.
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{"book.xlsx"});
}

// Running out of memory while an export is built is not handled here, but
// the in-process run survives it: no temporary file may stay behind.
class Throwing : public ::testing::TestWithParam<SaveMode> {};

TEST_P(Throwing, ProducerLeavesNoPartial) {
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused,
                                   GetParam().unnamed_refused);
  TempFolder out;
  write_file(out / "data.csv", "old");
  const ExportProducer throws_midway = [](ByteSink& sink) -> std::optional<std::string> {
    sink.write("half of it");
    throw std::bad_alloc();
  };
  // The bad_alloc passes through save_export_stream. The private file was never named, so it
  // leaves no entry.
  EXPECT_THROW(save_export_stream(out / "data.csv", throws_midway), std::bad_alloc);
  EXPECT_EQ(read_file(out / "data.csv"), "old");
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{"data.csv"});
}

INSTANTIATE_TEST_SUITE_P(Modes, Throwing, ::testing::ValuesIn(kModes),
                         [](const auto& tc) { return mode_name(tc.param); });

// Fails every naming attempt with ENOSPC. move_into_place passes any error other than file_exists
// to naming_failed, which reports it as an I/O error.
std::error_code disk_full(const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); }

class NamingFails : public ::testing::TestWithParam<SaveMode> {};

// The written file cannot be given its name: the error names the path it
// was to have, and nothing of it stays.
TEST_P(NamingFails, NamesTheFinalPathAndLeavesNothing) {
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused,
                                   GetParam().unnamed_refused);
  const testing::ScopedHook fail(testing_hooks::before_export_rename, &disk_full);
  TempFolder out;
  write_file(out / "data.csv", "old");
  const auto saved = save_export_stream(out / "data.csv", in_pieces("some bytes", 3));
  ASSERT_FALSE(saved);
  // The error names data (2).csv, the path first_free chose because data.csv exists.
  EXPECT_EQ(run_error_text(saved.error()),
            (out / "data (2).csv").string() + ": No space left on device (os error 28)");
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{"data.csv"});
  EXPECT_EQ(read_file(out / "data.csv"), "old");
}

INSTANTIATE_TEST_SUITE_P(Modes, NamingFails, ::testing::ValuesIn(kModes),
                         [](const auto& tc) { return mode_name(tc.param); });

TEST(SaveExportStream, PatchOfBytesNeverWrittenFailsTheSave) {
  TempFolder out;
  const auto saved = save_export_stream(out / "data.csv", [](ByteSink& sink) {
    sink.write("abc");
    // Offset 2 plus 2 bytes reaches offset 4, past the 3 bytes written, so the patch is refused.
    EXPECT_FALSE(sink.patch(2, "xy"));
    EXPECT_FALSE(sink.write("more"));  // the sink stays failed
    return std::optional<std::string>();
  });
  ASSERT_FALSE(saved);
  // The patch failure reaches the result through the sink's error in fill, even though the
  // producer returned no refusal.
  EXPECT_EQ(run_error_text(saved.error()),
            (out / "data.csv").string() + ": Invalid argument (os error 22)");
  EXPECT_TRUE(folder_names(out.path()).empty());
}

TEST(SaveExportStream, FailedRenameNamesTheFinalPathAndRemovesThePartial) {
  TempFolder out;
  const auto saved = save_export_stream(out / kTooLongName, in_pieces("some bytes", 3));
  ASSERT_FALSE(saved);
  EXPECT_EQ(run_error_text(saved.error()),
            out.path().string() + "/\xEF\xBF\xBD" + std::string(252, 'n') +
                ".csv: File name too long (os error 36)");
  EXPECT_TRUE(folder_names(out.path()).empty());
}

// Streams past a file-size limit in a child process and exits 0 when the
// save failed with the path the file was to have, the producer stopped at the first
// refused piece, and nothing was left behind.
[[noreturn]] void stream_past_file_size_limit(const fs::path& out) {
  std::signal(SIGXFSZ, SIG_IGN);
  // A limit of 65536 bytes against 1000 writes of 1000 bytes, so a write is refused long before
  // the loop ends.
  const rlimit limit{64 * 1024, 64 * 1024};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  int refused = 0;
  const auto saved = save_export_stream(out / "data.json", [&refused](ByteSink& sink) {
    for (int i = 0; i < 1000; ++i) {
      if (!sink.write(std::string(1000, 'x'))) {
        // The loop stops at the first refused write, so `refused` can only be 0 or 1.
        ++refused;
        break;
      }
    }
    return std::optional<std::string>();
  });
  const bool ok = !saved &&
                  run_error_text(saved.error()) ==
                      (out / "data.json").string() + ": File too large (os error 27)" &&
                  refused == 1 && folder_names(out).empty();
  std::_Exit(ok ? 0 : 1);
}

TEST(SaveExportStreamDeathTest, WriteCutShortByFileSizeLimitLeavesNothing) {
  TempFolder out;
  EXPECT_EXIT(stream_past_file_size_limit(out.path()), ::testing::ExitedWithCode(0), "");
}

// ---- Replacing a whole file (the report).

class Replace : public ::testing::TestWithParam<SaveMode> {};

// The report's path gets all of the new bytes, whatever was there; an
// entry at its old temporary name is someone else's and stays.
TEST_P(Replace, EarlierFileOrNoneAndLeavesNoTemporary) {
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused,
                                   GetParam().unnamed_refused);
  TempFolder out;
  // An entry at the old temporary name; the test expects it to stay, with its content.
  write_file(out / ".r.json.partial", "stale");
  EXPECT_FALSE(replace_file_whole(out / "r.json", "first"));
  EXPECT_EQ(read_file(out / "r.json"), "first");
  // The second call replaces the report the first call made.
  EXPECT_FALSE(replace_file_whole(out / "r.json", "{}\n"));
  EXPECT_EQ(read_file(out / "r.json"), "{}\n");
  // Only the report and the stale entry remain; neither call left a file of its own.
  EXPECT_EQ(folder_names(out.path()), (std::set<std::string>{"r.json", ".r.json.partial"}));
  EXPECT_EQ(read_file(out / ".r.json.partial"), "stale");
}

TEST_P(Replace, LinkAtThePathIsReplacedNotWrittenThrough) {
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused,
                                   GetParam().unnamed_refused);
  TempFolder out;
  TempFolder elsewhere;
  write_file(elsewhere / "precious.txt", "keep me");
  fs::create_symlink(elsewhere / "precious.txt", out / "r.json");
  // A link at the hidden name as well, to check that it is not written through either.
  fs::create_symlink(elsewhere / "precious.txt", out / ".r.json.partial");
  EXPECT_FALSE(replace_file_whole(out / "r.json", "report"));
  // The path now holds a regular file: the rename replaced the link itself.
  EXPECT_EQ(fs::symlink_status(out / "r.json").type(), fs::file_type::regular);
  EXPECT_EQ(read_file(out / "r.json"), "report");
  EXPECT_EQ(read_file(elsewhere / "precious.txt"), "keep me");
  // The hidden link still points where it did.
  EXPECT_EQ(fs::read_symlink(out / ".r.json.partial"), elsewhere / "precious.txt");
}

TEST_P(Replace, FolderAtThePathFailsTheRenameAndKeepsTheFolder) {
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused,
                                   GetParam().unnamed_refused);
  TempFolder out;
  fs::create_directory(out / "r.json");
  const auto failed = replace_file_whole(out / "r.json", "report");
  ASSERT_TRUE(failed);
  // The rename over a folder fails with "Is a directory", and naming_failed reports it under the
  // report's own path.
  EXPECT_EQ(run_error_text(*failed), (out / "r.json").string() + ": Is a directory (os error 21)");
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{"r.json"});
}


// A replaced report keeps the permission bits of the one it replaces, so a
// report kept private stays private; a new one gets the usual bits.
TEST_P(Replace, KeepsThePermissionsOfTheReportItReplaces) {
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused,
                                   GetParam().unnamed_refused);
  // With a 022 umask, a new file would get 0644, so any other bits in the results must come from
  // the earlier report.
  const ::mode_t mask = ::umask(022);
  // 0664 has group write, which the umask would strip, and 0400 has no write at all; so only
  // taking the old file's bits can give these results.
  for (const unsigned bits : {0600u, 0640u, 0604u, 0400u, 0664u}) {
    TempFolder out;
    write_file(out / "r.json", "older");
    ::chmod((out / "r.json").c_str(), bits);
    EXPECT_FALSE(replace_file_whole(out / "r.json", "newer"));
    EXPECT_EQ(read_file(out / "r.json"), "newer");
    struct stat info {};
    ::stat((out / "r.json").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, bits) << std::oct << bits;
  }
  TempFolder out;
  EXPECT_FALSE(replace_file_whole(out / "r.json", "first"));
  struct stat info {};
  ::stat((out / "r.json").c_str(), &info);
  // No earlier report: 0666 minus the 022 umask gives 0644.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ::umask(mask);
}

INSTANTIATE_TEST_SUITE_P(Modes, Replace, ::testing::ValuesIn(kModes),
                         [](const auto& tc) { return mode_name(tc.param); });

// ---- A replaced report is read by those who could read the older one, and
// by no one else.

struct AccessCase {
  // Owner, group, bits and ACL before the replacement; the identity that does the replacing; and
  // what the report must have afterwards.
  const char* label;
  // The older report: owner, group, permission bits, extended ACL (or none).
  uid_t owner;
  gid_t group;
  unsigned bits;
  const char* acl;
  // Who replaces it: user, primary group, every group it belongs to.
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
  // The new report.
  uid_t new_owner;
  gid_t new_group;
  unsigned new_bits;
  const char* new_acl;
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.label; }

// The extended ACL of `path` in short form, or "" when it has none.
std::string acl_text(const fs::path& path) {
  // Returns null when the ACL cannot be read, which counts as having none.
  acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return "";
  std::string text;
  // acl_equiv_mode returns 0 when the ACL says nothing beyond the permission bits, and such a file
  // gives the empty string.
  if (::acl_equiv_mode(acl, nullptr) != 0) {
    // Abbreviated, comma-separated entries with numeric ids, the same form as kReaderAcl, so the
    // texts compare directly.
    char* made = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    text = made;
    ::acl_free(made);
  }
  ::acl_free(acl);
  return text;
}

// Replaces `report` as the given user, in a child process; true when the
// replacement was saved.
bool replace_as(const AccessCase& c, const fs::path& report) {
  // Runs in a child so that the identity change cannot reach the test process.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::umask(022);
    // setgroups and setgid must come before setuid: once the process is no longer root, the group
    // changes would be refused.
    if (::setgroups(c.groups.size(), c.groups.data()) != 0 || ::setgid(c.gid) != 0 ||
        ::setuid(c.uid) != 0) {
      // Exit code 2 means the identity could not be taken, which counts as a failed save.
      std::_Exit(2);
    }
    // 0 means saved; 1 means replace_file_whole returned an error.
    std::_Exit(replace_file_whole(report, "newer") ? 1 : 0);
  }
  int status = 0;
  // Waits again if a signal interrupts the wait, so the status always comes from the child's exit.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ReplaceAccess : public ::testing::TestWithParam<std::tuple<AccessCase, SaveMode>> {};

TEST_P(ReplaceAccess, KeepsWhoMayReadTheReport) {
  // setgroups, setgid and setuid need root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to save as other users";
  const auto& [c, mode] = GetParam();
  const testing::ScopedHook refuse(testing_hooks::unnamed_files_refused, mode.unnamed_refused);
  TempFolder out;
  ::chmod(out.path().c_str(), 0777);
  const fs::path report = out / "r.json";
  write_file(report, "older");
  ASSERT_EQ(::chown(report.c_str(), c.owner, c.group), 0);
  ASSERT_EQ(::chmod(report.c_str(), c.bits), 0);
  if (c.acl != nullptr) {
    acl_t acl = ::acl_from_text(c.acl);
    ASSERT_NE(acl, nullptr) << c.acl;
    const int set = ::acl_set_file(report.c_str(), ACL_TYPE_ACCESS, acl);
    ::acl_free(acl);
    // Without ACL support, the ACL cases cannot be set up, so they are skipped rather than failed.
    if (set != 0) GTEST_SKIP() << "this file system keeps no access control lists";
  }

  // The test process only checks the result afterwards; the save itself ran as c.uid.
  ASSERT_TRUE(replace_as(c, report));

  EXPECT_EQ(read_file(report), "newer");
  struct stat info {};
  ASSERT_EQ(::lstat(report.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, c.new_owner);
  EXPECT_EQ(info.st_gid, c.new_group);
  EXPECT_EQ(info.st_mode & 07777, c.new_bits) << std::oct << (info.st_mode & 07777);
  // A report with no extended ACL must stay without one.
  EXPECT_EQ(acl_text(report), c.new_acl == nullptr ? "" : c.new_acl);
  // No temporary or spare entry is left beside the report.
  EXPECT_EQ(folder_names(out.path()), std::set<std::string>{"r.json"});
}

constexpr uid_t kUser = 1234;
constexpr gid_t kUsers = 100;
constexpr gid_t kTeam = 2345;
// Gives user 5678 read access and the group and others nothing; the r-- mask keeps 5678's read in
// effect.
constexpr const char* kReaderAcl = "u::rw-,u:5678:r--,g::---,m::r--,o::---";

// In group_not_kept_gets_no_rights, the replacing user is not in kTeam, so the new file gets
// kUsers and 0640 drops to 0600; no new group gains read. In acl_without_the_group, g:: falls from
// r-- to --- for the same reason, while user 5678 and the mask stay, and the group bits of 0640
// show the mask.
const AccessCase kAccessCases[] = {
    {"member_keeps_the_group", kUser, kTeam, 0640, nullptr, kUser, kUsers, {kUsers, kTeam},
     kUser, kTeam, 0640, nullptr},
    {"group_not_kept_gets_no_rights", kUser, kTeam, 0640, nullptr, kUser, kUsers, {kUsers},
     kUser, kUsers, 0600, nullptr},
    {"root_keeps_owner_and_group", kUser, kUsers, 0600, nullptr, 0, 0, {},
     kUser, kUsers, 0600, nullptr},
    {"acl_copied", kUser, kUsers, 0600, kReaderAcl, kUser, kUsers, {kUsers},
     kUser, kUsers, 0640, kReaderAcl},
    {"acl_copied_by_root", kUser, kTeam, 0600, kReaderAcl, 0, 0, {},
     kUser, kTeam, 0640, kReaderAcl},
    {"acl_without_the_group", kUser, kTeam, 0640, "u::rw-,u:5678:r--,g::r--,m::r--,o::---",
     kUser, kUsers, {kUsers}, kUser, kUsers, 0640, kReaderAcl},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAccess,
    ::testing::Combine(::testing::ValuesIn(kAccessCases), ::testing::ValuesIn(kModes)),
    [](const auto& tc) {
      // Combines the case label and the mode label, one name for each pairing.
      return std::string(std::get<0>(tc.param).label) + "_" + mode_name(std::get<1>(tc.param));
    });

// A disk that fills up while the file is written: in a child process under
// a file-size limit, exits 0 when the earlier file is whole and no
// temporary file stayed.
[[noreturn]] void replace_past_file_size_limit(const fs::path& out) {
  std::signal(SIGXFSZ, SIG_IGN);
  // 4096 bytes against a 64 KiB report, so writing the private file fails partway.
  const rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const auto failed = replace_file_whole(out / "r.json", std::string(64 * 1024, 'x'));
  const bool ok = failed &&
                  run_error_text(*failed) ==
                      (out / "r.json").string() + ": File too large (os error 27)" &&
                  read_file(out / "r.json") == "the earlier report" &&
                  folder_names(out) == std::set<std::string>{"r.json"};
  std::_Exit(ok ? 0 : 1);
}

TEST(ReplaceFileWholeDeathTest, WriteCutShortKeepsTheEarlierFileWhole) {
  TempFolder out;
  write_file(out / "r.json", "the earlier report");
  EXPECT_EXIT(replace_past_file_size_limit(out.path()), ::testing::ExitedWithCode(0), "");
}

TEST(JoinExportPath, AddsOneComponent) {
  EXPECT_EQ(join_export_path("/out", "data.csv"), fs::path("/out/data.csv"));
  // A trailing separator on the folder adds no extra one.
  EXPECT_EQ(join_export_path("/out/", "data.csv"), fs::path("/out/data.csv"));
  // An empty folder gives the bare file name, a path relative to the current directory.
  EXPECT_EQ(join_export_path("", "data.csv"), fs::path("data.csv"));
}

}  // namespace
}  // namespace quillory
