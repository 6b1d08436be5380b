/*
 * Checks start_detached against a recording program of the given name. Each argument text reaches
 * it unchanged as its only argument, with no shell to split, expand or run it, and the child is
 * reaped. The signals this process ignores are back to their defaults in the child. A program
 * absent from PATH gives the system's error text.
 */
#include "shell/posix_process_start.h"

#include <gtest/gtest.h>

#include <csignal>

#include "shell/testing/fake_program.h"

namespace quillory::shell {
namespace {

using testing::FakeProgram;

class PosixProcessStart : public ::testing::TestWithParam<const char*> {};

// Texts a shell would split, expand or run; without a shell they arrive as sent.
TEST_P(PosixProcessStart, PassesExactlyOneArgumentAsSentAndReapsTheChild) {
  // start_detached looks the program up on PATH by name, so this recorder and the call below must
  // use the same name.
  FakeProgram opener("quillory-test-opener");
  const std::string argument = GetParam();
  PosixProcessStarter starter;
  ASSERT_TRUE(starter.start_detached("quillory-test-opener", argument).has_value());

  // The call returns once the spawn succeeds, which can be before the child has run, so the check
  // waits for one recorded start.
  const auto starts = opener.wait_for(1);
  ASSERT_EQ(starts.size(), 1u);
  // Even the empty text must arrive as one argument, which shell word splitting would have
  // dropped.
  EXPECT_EQ(starts[0].args, std::vector<std::string>{argument});
  EXPECT_TRUE(testing::reaped(starts[0].pid)) << "left as state "
                                              << testing::process_state(starts[0].pid).value_or('-');
  // Only a shell running the $(touch ...) case would create this file.
  EXPECT_FALSE(std::filesystem::exists("/tmp/quillory-should-not-exist"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, PosixProcessStart,
                         ::testing::Values("/plain/path", "/with two  spaces/and\ttab", "",
                                           "$(touch /tmp/quillory-should-not-exist)",
                                           "a; echo b | c > d", "\"quoted\" 'single' \\back",
                                           "-n", "line\nbreak"));

// This program ignores a closed pipe and a file-size limit for itself; the
// file manager it starts must not inherit that.
TEST(PosixProcessStartSignals, StartsTheProgramWithTheUsualSignals) {
  // std::signal hands back the previous dispositions. They are restored only after the start is
  // recorded, so the child is spawned while both signals are ignored here.
  const auto pipe = std::signal(SIGPIPE, SIG_IGN);
  const auto size = std::signal(SIGXFSZ, SIG_IGN);
  FakeProgram opener("quillory-test-opener");
  PosixProcessStarter starter;
  ASSERT_TRUE(starter.start_detached("quillory-test-opener", "/x").has_value());
  const auto starts = opener.wait_for(1);
  std::signal(SIGPIPE, pipe);
  std::signal(SIGXFSZ, size);
  ASSERT_EQ(starts.size(), 1u);
  const unsigned long long ignored = opener.ignored_signals(starts[0].pid);
  // The mask is read with bit signal-1 standing for each signal, so a set bit would mean the child
  // still ignores that signal.
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << std::hex << ignored;
  EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0u) << std::hex << ignored;
}

TEST(PosixProcessStartFailure, ProgramNotOnPathGivesTheSystemError) {
  PosixProcessStarter starter;
  const auto started = starter.start_detached("quillory-no-such-program", "/x");
  ASSERT_FALSE(started.has_value());
  // posix_spawnp reports ENOENT, and the failure text is the system's text for it.
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quillory::shell
