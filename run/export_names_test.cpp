/*
 * Checks the naming functions on paths with a plain name, several dots, no extension, a leading
 * dot, a trailing dot, no folder, an already numbered name, invalid UTF-8 in the stem or
 * extension, and no file name at all. Each case gives the expected stem, extension, second
 * numbered name and temporary name under a fixed tag. Two further tests pin the temporary name's
 * length limit and the stems of source file names.
 */
#include "run/export_names.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// An extension of nullopt means the path has none, which differs from the empty extension of a
// name ending in a dot.
struct NameCase {
  const char* path;
  const char* stem;
  std::optional<std::string> extension;
  const char* second_name;  // numbered_name(path, 2)
  const char* partial;
};

// The path alone identifies a case in failure output.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.path; }

class ExportNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportNames, SplitsAtTheLastDotOnly) {
  const NameCase& c = GetParam();
  EXPECT_EQ(export_stem(c.path), c.stem);
  EXPECT_EQ(export_extension(c.path), c.extension);
  // Comparing native text checks the exact form, including the "./" added to a path with no
  // folder.
  EXPECT_EQ(numbered_name(c.path, 2).native(), c.second_name);
  EXPECT_EQ(private_partial_path(c.path, "0123abcd").native(), c.partial);
}

// Cases are named by index because the paths contain characters that gtest does not allow in test
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNames,
    ::testing::Values(
        NameCase{"out/data.csv", "data", "csv", "out/data (2).csv", "out/.data.csv.0123abcd.partial"},
        NameCase{"out/data.SCHEMA.txt", "data.SCHEMA", "txt", "out/data.SCHEMA (2).txt",
                 "out/.data.SCHEMA.txt.0123abcd.partial"},
        NameCase{"out/data.table2.csv", "data.table2", "csv", "out/data.table2 (2).csv",
                 "out/.data.table2.csv.0123abcd.partial"},
        NameCase{"out/notes", "notes", std::nullopt, "out/notes (2)", "out/.notes.0123abcd.partial"},
        NameCase{"out/.hidden", ".hidden", std::nullopt, "out/.hidden (2)", "out/..hidden.0123abcd.partial"},
        NameCase{"out/name.", "name", "", "out/name (2).", "out/.name..0123abcd.partial"},
        NameCase{"data.csv", "data", "csv", "./data (2).csv", ".data.csv.0123abcd.partial"},
        NameCase{"out/data (2).csv", "data (2)", "csv", "out/data (2) (2).csv",
                 "out/.data (2).csv.0123abcd.partial"},
        NameCase{"out/\xFF.csv", "recovered", "csv", "out/recovered (2).csv",
                 "out/.export.0123abcd.partial"},
        NameCase{"out/data.\xFF", "data", std::nullopt, "out/data (2)", "out/.export.0123abcd.partial"},
        NameCase{"out/", "recovered", std::nullopt, "out/recovered (2)", "out/.export.0123abcd.partial"}),
    [](const auto& tc) { return "case" + std::to_string(tc.index); });

TEST(PrivatePartialPath, NameTooLongForTheRestFallsBack) {
  // 255 minus a 16-byte tag minus 10 fixed bytes gives 229, the longest name that is still kept.
  const std::string fits(255 - 16 - 10, 'n');
  EXPECT_EQ(private_partial_path("out/" + fits, std::string(16, 't')).filename().native(),
            "." + fits + "." + std::string(16, 't') + ".partial");
  // One byte more leaves no room, so the name falls back to "export" while the folder stays.
  EXPECT_EQ(private_partial_path("out/" + fits + "n", std::string(16, 't')).native(),
            "out/.export." + std::string(16, 't') + ".partial");
}

TEST(ExportStem, SourceFileNamesGiveTheExportStem) {
  EXPECT_EQ(export_stem("/in/Catalogue.fp5"), "Catalogue");
  // Only the last extension is dropped, and the earlier dot stays in the stem.
  EXPECT_EQ(export_stem("/in/archive.2001.FP3"), "archive.2001");
  EXPECT_EQ(export_stem("/in/caf\xC3\xA9.fp5"), "caf\xC3\xA9");
  // With a byte that is not valid UTF-8, the stem falls back to "recovered".
  EXPECT_EQ(export_stem("/in/caf\xE9.fp5"), "recovered");
  // ".." yields no file name, so it also gives "recovered".
  EXPECT_EQ(export_stem("/in/.."), "recovered");
}

}  // namespace
}  // namespace quillory
