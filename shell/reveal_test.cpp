/*
 * Runs reveal_in_folder against a temporary data home with a recording opener. It covers each
 * refusal and each path that is shown, the descriptors the opener inherits, an opener absent from
 * PATH, and a data home that cannot be resolved.
 */
#include "shell/reveal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "shell/posix_process_start.h"
#include "shell/testing/app_data_home.h"
#include "shell/testing/descriptor_recorder.h"
#include "shell/testing/fake_program.h"
#include "shell/xdg_app_data.h"

namespace quillory::shell {
namespace {

using quillory::testing::write_file;
namespace fs = std::filesystem;

// Must match reveal_folder's refusal text exactly, dash included.
const std::string kInternal =
    "That's an internal preview area, not an export folder \u2014 there's nothing to open there.";
const std::string kGone = "That folder no longer exists.";

// A temporary data home, the resolver that finds its working folder, and the real starter.
struct World {
  testing::AppDataHome home;
  XdgAppDataResolver resolver;
  PosixProcessStarter starter;

  // Gives the working folder real contents, so that paths inside it resolve canonically.
  void make_working_folder() {
    fs::create_directories(home.working() / "exports");
    write_file(home.working() / "recovery-report.json", "{}");
  }
};

struct RevealCase {
  const char* label;
  // Prepares the world and gives the path text to send.
  std::function<std::string(World&)> path;
  std::string failure;  // empty: shown
};

// Names each case in test output by its label.
void PrintTo(const RevealCase& c, std::ostream* os) { *os << c.label; }

class Reveal : public ::testing::TestWithParam<RevealCase> {};

TEST_P(Reveal, ShowsExactlyThePathAsSentOrRefuses) {
  testing::FakeProgram opener("xdg-open");
  World world;
  const std::string path = GetParam().path(world);
  const auto revealed = reveal_in_folder(path, world.resolver, world.starter);
  if (!GetParam().failure.empty()) {
    ASSERT_FALSE(revealed.has_value());
    EXPECT_EQ(revealed.error(), GetParam().failure);
    // Refusals come before any start, so no start can arrive later either.
    EXPECT_TRUE(opener.recorded().empty());
    return;
  }
  ASSERT_TRUE(revealed.has_value()) << revealed.error();
  const auto starts = opener.wait_for(1);
  ASSERT_EQ(starts.size(), 1u);
  // The argument is the path text as sent, dots and spaces included, not its canonical form.
  EXPECT_EQ(starts[0].args, std::vector<std::string>{path});
  EXPECT_TRUE(testing::reaped(starts[0].pid));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reveal,
    ::testing::Values(
        RevealCase{"empty path", [](World&) { return std::string(); }, kGone},
        RevealCase{"missing folder",
                   [](World& w) { return (w.home.outside() / "gone").string(); }, kGone},
        RevealCase{"the working folder",
                   [](World& w) {
                     w.make_working_folder();
                     return w.home.working().string();
                   },
                   kInternal},
        RevealCase{"its exports folder, written roundabout",
                   [](World& w) {
                     w.make_working_folder();
                     // The .. and . steps resolve back into the working folder's exports folder.
                     return (w.home.working() / "exports" / ".." / "exports" / ".").string();
                   },
                   kInternal},
        RevealCase{"a file inside it",
                   [](World& w) {
                     w.make_working_folder();
                     return (w.home.working() / "recovery-report.json").string();
                   },
                   kInternal},
        RevealCase{"a link from outside leading into it",
                   [](World& w) {
                     w.make_working_folder();
                     // The link itself lies outside; only its canonical target is inside.
                     fs::create_directory_symlink(w.home.working() / "exports",
                                                  w.home.outside() / "shortcut");
                     return (w.home.outside() / "shortcut").string();
                   },
                   kInternal},
        RevealCase{"a sibling whose name only begins the same",
                   [](World& w) {
                     w.make_working_folder();
                     // Comparison is by path components, so a name that merely starts with the
                     // working folder's name is outside.
                     fs::create_directories(w.home.app_folder() / "preview-staging-old");
                     return (w.home.app_folder() / "preview-staging-old").string();
                   },
                   ""},
        RevealCase{"the application-data folder itself",
                   [](World& w) {
                     w.make_working_folder();
                     // The parent of the working folder holds it but is not inside it.
                     return w.home.app_folder().string();
                   },
                   ""},
        RevealCase{"a folder with spaces, sent with a dot",
                   [](World& w) {
                     fs::create_directories(w.home.outside() / "My Exports");
                     return (w.home.outside() / "." / "My Exports").string();
                   },
                   ""},
        RevealCase{"an existing file",
                   [](World& w) {
                     write_file(w.home.outside() / "orders.csv", "x");
                     return (w.home.outside() / "orders.csv").string();
                   },
                   ""},
        RevealCase{"before any run, even the path of the working folder's parent",
                   [](World& w) { return w.home.root().string(); }, ""}));

// The file manager the opener starts lives on after the window: it must hold
// nothing of the window's but the standard streams.
TEST(RevealDescriptors, TheOpenerInheritsOnlyTheStandardStreams) {
  testing::DescriptorRecorder opener("xdg-open", QUILLORY_DESCRIPTOR_LISTER);
  World world;
  // Descriptors a library opened without close-on-exec, as GTK's do.
  const int plain = ::open("/dev/null", O_RDONLY);
  // F_DUPFD picks the lowest free number from 200 up, so a high descriptor is checked as well as a
  // low one.
  const int high = ::fcntl(plain, F_DUPFD, 200);
  ASSERT_GE(plain, 3);
  ASSERT_GE(high, 200);
  const auto revealed =
      reveal_in_folder(world.home.outside().string(), world.resolver, world.starter);
  ::close(plain);
  ::close(high);
  ASSERT_TRUE(revealed.has_value()) << revealed.error();
  const auto starts = opener.wait_for(1);
  ASSERT_EQ(starts.size(), 1u);
  std::vector<int> numbers;
  for (const auto& [number, target] : starts[0]) numbers.push_back(number);
  // Only standard input, output and error may remain, in that order.
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
}

TEST(RevealFailure, NoOpenerOnThePath) {
  World world;
  const std::string old_path = std::getenv("PATH");
  ::setenv("PATH", world.home.outside().c_str(), 1);
  // PATH holds only a folder with no opener at this point, so the spawn fails with ENOENT and the
  // text gets the opener prefix.
  const auto revealed = reveal_in_folder(world.home.outside().string(), world.resolver, world.starter);
  ::setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(revealed.error(), "Could not open the folder: No such file or directory (os error 2)");
}

TEST(RevealFailure, NoApplicationDataFolder) {
  World world;
  // Makes the resolver fail, which reveal_in_folder reports before it looks at the path.
  world.home.forget();
  EXPECT_EQ(reveal_in_folder("/", world.resolver, world.starter).error(),
            "Could not resolve the app folder: unknown path");
}

}  // namespace
}  // namespace quillory::shell
