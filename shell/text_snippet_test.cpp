/*
 * Tests read_text_snippet and snippet_path_guard on real files under a per-test XDG_DATA_HOME. The
 * snippet cases check cutting by scalar values and that invalid UTF-8 anywhere fails the whole
 * read. The guard cases compare the exact error text for outside paths, missing paths, folders and
 * an unresolved data home. The special-file cases check that a pipe or device is refused without
 * hanging.
 */
#include "shell/text_snippet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "shell/testing/app_data_home.h"
#include "shell/xdg_app_data.h"

namespace quillory::shell {
namespace {

using quillory::testing::write_file;
namespace fs = std::filesystem;

// Errors are compared whole, so this must match the read prefix and the UTF-8 reader's text word
// for word.
const std::string kNotUtf8 = "Could not read the recovered text: stream did not contain valid UTF-8";
const std::string kOutside = "Only files the preview itself produced can be read.";

struct SnippetCase {
  const char* label;
  std::string content;
  std::uint64_t max_chars;
  std::string answer;  // the text, or the failure when `fails`
  bool fails = false;
};

void PrintTo(const SnippetCase& c, std::ostream* os) { *os << c.label; }

class Snippet : public ::testing::TestWithParam<SnippetCase> {};

TEST_P(Snippet, CountsScalarValuesOfAWholeUtf8File) {
  const SnippetCase& c = GetParam();
  testing::AppDataHome home;
  // The file goes under preview-staging so that the guard passes, leaving only cutting and
  // validation under test.
  fs::create_directories(home.working());
  const fs::path file = home.working() / "table.csv";
  write_file(file, c.content);
  const auto text = read_text_snippet(file.string(), c.max_chars, XdgAppDataResolver());
  if (c.fails) {
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), c.answer);
  } else {
    ASSERT_TRUE(text.has_value()) << text.error();
    EXPECT_EQ(*text, c.answer);
  }
}

// A byte-order mark is three bytes but one value, so a limit of 5 keeps it plus "name". CR and LF
// count as two values, and a four-byte emoji as one. The three failing cases put their bad bytes
// after the cut or in the last character.
INSTANTIATE_TEST_SUITE_P(
    Cases, Snippet,
    ::testing::Values(
        SnippetCase{"plain cut", "abcdef", 3, "abc"},
        SnippetCase{"zero", "abcdef", 0, ""},
        SnippetCase{"more than there is", "abc", 500, "abc"},
        SnippetCase{"largest limit", "abc", UINT64_MAX, "abc"},
        SnippetCase{"empty file", "", 5, ""},
        SnippetCase{"byte-order mark counts once", "\xEF\xBB\xBFname,age", 5, "\xEF\xBB\xBFname"},
        SnippetCase{"CR LF counts twice", "a\r\nb\r\nc", 4, "a\r\nb"},
        SnippetCase{"astral characters count once", "\U0001F600\U0001F4A9x\u00e9", 3,
                    "\U0001F600\U0001F4A9x"},
        SnippetCase{"two- and three-byte characters", "\u00e9\u2014\u00e9", 2, "\u00e9\u2014"},
        SnippetCase{"invalid after the cut", "abc\xff", 2, kNotUtf8, true},
        SnippetCase{"surrogate encoded", "a\xED\xA0\x80", 1, kNotUtf8, true},
        SnippetCase{"cut-off character at the end", "ab\xE2\x80", 1, kNotUtf8, true}));

struct GuardCase {
  const char* label;
  std::function<std::string(testing::AppDataHome&)> path;
  std::string failure;
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.label; }

class SnippetGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(SnippetGuard, RefusesWithTheText) {
  testing::AppDataHome home;
  const std::string path = GetParam().path(home);
  const auto text = read_text_snippet(path, 10, XdgAppDataResolver());
  // On a success, the message shows the text that should not have come back.
  ASSERT_FALSE(text.has_value()) << *text;
  EXPECT_EQ(text.error(), GetParam().failure);
}

// Creates the working folder inside the app folder and a secret file outside it. It returns the
// app folder for cases that build paths from it.
fs::path prepared(testing::AppDataHome& home) {
  fs::create_directories(home.working());
  write_file(home.outside() / "secret.txt", "secret");
  return home.app_folder();
}

// Each case makes its own files, so what exists decides which failure comes first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetGuard,
    ::testing::Values(
        GuardCase{"outside",
                  [](testing::AppDataHome& h) {
                    prepared(h);
                    return (h.outside() / "secret.txt").string();
                  },
                  kOutside},
        GuardCase{"outside through ..",
                  [](testing::AppDataHome& h) {
                    // The ".." leaves the app folder and enters the outside folder. The guard sees
                    // the canonical result.
                    return (prepared(h) / ".." / "outside" / "secret.txt").string();
                  },
                  kOutside},
        GuardCase{"a link inside leading out",
                  [](testing::AppDataHome& h) {
                    const fs::path app = prepared(h);
                    // The link itself lies inside, but its canonical target does not.
                    fs::create_symlink(h.outside() / "secret.txt", app / "link.txt");
                    return (app / "link.txt").string();
                  },
                  kOutside},
        GuardCase{"a sibling whose name only begins the same",
                  [](testing::AppDataHome& h) {
                    prepared(h);
                    // This name begins with the app folder's whole name, so only a component-wise
                    // inside check refuses it.
                    const fs::path sibling = h.root() / "com.tollerby.quillory2";
                    fs::create_directories(sibling);
                    write_file(sibling / "a.txt", "x");
                    return (sibling / "a.txt").string();
                  },
                  kOutside},
        GuardCase{"missing path: read failure, not outside",
                  [](testing::AppDataHome& h) {
                    prepared(h);
                    // Canonicalising a missing file fails before the inside check, so the read
                    // text wins over kOutside.
                    return (h.outside() / "missing.txt").string();
                  },
                  "Could not read the recovered text: No such file or directory (os error 2)"},
        GuardCase{"the folder itself passes the guard, then cannot be read",
                  [](testing::AppDataHome& h) { return prepared(h).string(); },
                  "Could not read the recovered text: Is a directory (os error 21)"},
        GuardCase{"a folder inside",
                  [](testing::AppDataHome& h) {
                    prepared(h);
                    // A folder inside passes the guard; only the read refuses it.
                    return h.working().string();
                  },
                  "Could not read the recovered text: Is a directory (os error 21)"},
        GuardCase{"before any run",
                  [](testing::AppDataHome& h) {
                    // Without prepared, the app folder is never created, so resolving it fails
                    // first.
                    write_file(h.outside() / "a.txt", "x");
                    return (h.outside() / "a.txt").string();
                  },
                  "Could not resolve the app folder: No such file or directory (os error 2)"},
        GuardCase{"no application-data folder",
                  [](testing::AppDataHome& h) {
                    prepared(h);
                    // With neither XDG_DATA_HOME nor HOME set, the resolver has no path to build
                    // from.
                    h.forget();
                    return (h.working()).string();
                  },
                  "Could not resolve the app folder: unknown path"}));

struct SpecialFileCase {
  const char* label;
  // Makes the special file at the path; false when this system will not.
  std::function<bool(const fs::path&)> make;
};

void PrintTo(const SpecialFileCase& c, std::ostream* os) { *os << c.label; }

class SnippetSpecialFile : public ::testing::TestWithParam<SpecialFileCase> {};

// A pipe would block the read until a writer came, a device would never end.
TEST_P(SnippetSpecialFile, IsRefusedWithoutBlocking) {
  testing::AppDataHome home;
  fs::create_directories(home.working());
  const fs::path target = home.working() / "table.csv";
  // Making a device usually needs privilege, so a refusal here skips the case rather than failing
  // it.
  if (!GetParam().make(target)) GTEST_SKIP() << "cannot make " << GetParam().label << " here";

  // On a thread of its own that nobody joins: a read that never ends must
  // not hold the test up.
  auto answer = std::make_shared<std::promise<std::expected<std::string, std::string>>>();
  auto read = answer->get_future();
  // The shared promise outlives the test, so a thread that finishes late still sets a live object.
  std::thread([answer, path = target.string()] {
    answer->set_value(read_text_snippet(path, 500, XdgAppDataResolver()));
  }).detach();
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let a read stuck on the pipe go.
    const int writer = ::open(target.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "the read blocked";
    return;
  }
  const auto text = read.get();
  ASSERT_FALSE(text.has_value()) << *text;
  EXPECT_EQ(text.error(), "Could not read the recovered text: it is not a regular file.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetSpecialFile,
    ::testing::Values(
        SpecialFileCase{"a named pipe",
                        [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        SpecialFileCase{"a device that never ends (like /dev/zero)", [](const fs::path& p) {
                          // This makes a character device with mode 0600, as the case's label
                          // describes.
                          return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
                        }}));

TEST(SnippetPathGuard, AnswersTheCanonicalPath) {
  testing::AppDataHome home;
  fs::create_directories(home.working());
  write_file(home.working() / "a.txt", "x");
  // The step out and back in must disappear, leaving the same canonical path fs::canonical gives.
  EXPECT_EQ(snippet_path_guard((home.working() / ".." / "preview-staging" / "a.txt").string(),
                               home.app_folder())
                .value(),
            fs::canonical(home.working() / "a.txt"));
}

}  // namespace
}  // namespace quillory::shell
