/*
 * Exercises list_sources in temporary folders. One mixed folder checks which entries are kept and
 * in what byte order. Smaller cases cover a file input of any extension, an empty folder, a
 * missing path and a path that is neither file nor folder.
 */
#include "run/source_list.h"

#include <gtest/gtest.h>

#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> result;
  for (const auto& path : paths) result.push_back(path.filename().string());
  return result;
}

TEST(ListSources, TopLevelFileMakerFilesInByteOrder) {
  TempFolder in;
  // Extensions in mixed case are kept. ".fp5", notes.txt and a.fp5.bak are left out.
  for (const char* name : {"b.fp5", "A.FP3", "c.FMP12", "notes.txt", "Zeta.fp5", "alpha.fp5",
                           "a b.fp5", "a.fp5", "x.Fp7", "a.fp5.bak", ".fp5"}) {
    write_file(in / name, "x");
  }
  // A folder named like a source, a file inside a subfolder, a broken link and a link to a folder
  // are all left out. Only linked.fp5, a link to a regular file, is kept.
  fs::create_directory(in / "d.fp5");
  fs::create_directory(in / "sub");
  write_file(in / "sub" / "inner.fp5", "x");
  fs::create_symlink(in / "b.fp5", in / "linked.fp5");
  fs::create_symlink(in / "nowhere.fp5", in / "broken.fp5");
  fs::create_symlink(in / "sub", in / "dirlink.fp5");

  const auto sources = list_sources(in.path());
  ASSERT_TRUE(sources) << run_error_text(sources.error());
  // A space sorts before '.', so "a b.fp5" precedes "a.fp5", which precedes "alpha.fp5".
  EXPECT_EQ(names(*sources),
            (std::vector<std::string>{"A.FP3", "Zeta.fp5", "a b.fp5", "a.fp5", "alpha.fp5",
                                      "b.fp5", "c.FMP12", "linked.fp5", "x.Fp7"}));
  for (const auto& path : *sources) EXPECT_EQ(path.parent_path(), in.path());
}

TEST(ListSources, FileInputIsItselfWhateverItsName) {
  TempFolder in;
  write_file(in / "data.txt", "x");
  const auto sources = list_sources(in / "data.txt");
  ASSERT_TRUE(sources);
  EXPECT_EQ(*sources, std::vector<fs::path>{in / "data.txt"});
}

TEST(ListSources, EmptyFolderGivesNoSources) {
  TempFolder in;
  const auto sources = list_sources(in.path());
  ASSERT_TRUE(sources);
  EXPECT_TRUE(sources->empty());
}

TEST(ListSources, MissingInputIsAnIoError) {
  TempFolder in;
  const auto sources = list_sources(in / "gone");
  ASSERT_FALSE(sources);
  // The expected text fixes the I/O error format: the path, the system message, then the OS error
  // number.
  EXPECT_EQ(run_error_text(sources.error()),
            (in / "gone").string() + ": No such file or directory (os error 2)");
}

TEST(ListSources, NeitherFileNorFolder) {
  const auto sources = list_sources("/dev/null");
  ASSERT_FALSE(sources);
  EXPECT_EQ(run_error_text(sources.error()), "/dev/null is neither a file nor a directory");
}

}  // namespace
}  // namespace quillory
