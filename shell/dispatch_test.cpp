/*
 * Tests dispatch_command end to end against the XDG app-data resolver and the POSIX process
 * starter under a test home. Most tests queue on HeldTasks and run the single task on the test
 * thread after dispatch returns, which proves nothing is answered early. The threading tests use
 * ThreadTaskRunner together with Replies, which records each reply and its thread under a mutex.
 * MeetingStarter and NoThreadsLeft replace the process starter and the task runner to force a
 * concurrent start and a refused start.
 */
#include "shell/dispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/posix_process_start.h"
#include "shell/testing/app_data_home.h"
#include "shell/testing/fake_program.h"
#include "shell/thread_task_runner.h"
#include "shell/xdg_app_data.h"

namespace quillory::shell {
namespace {

using quillory::testing::write_file;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Keeps the tasks instead of running them.
class HeldTasks final : public TaskRunner {
 public:
  // Never refuses, so each known name leaves exactly one queued task for the test to run.
  std::expected<void, std::string> spawn(std::function<void()> task) override {
    tasks.push_back(std::move(task));
    return {};
  }
  std::vector<std::function<void()>> tasks;
};

// Collects replies from whichever thread sends them.
class Replies {
 public:
  // The returned function captures this, so the Replies object must outlive every task dispatched
  // with it.
  ReplyFunction collector() {
    return [this](CommandReply reply) {
      const std::lock_guard lock(mutex_);
      replies_.push_back({std::move(reply), std::this_thread::get_id()});
      arrived_.notify_all();
    };
  }
  struct Received {
    CommandReply reply;
    std::thread::id thread;
  };
  // Waits up to 30 seconds for count replies and returns a copy of whatever arrived, possibly
  // fewer; callers check the size.
  std::vector<Received> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 30s, [&] { return replies_.size() >= count; });
    return replies_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Received> replies_;
};

class Dispatch : public ::testing::Test {
 protected:
  ShellServices services() { return {resolver, starter}; }
  // Dispatches on held tasks and runs the one task here.
  CommandReply call(std::string_view name, std::string args) {
    HeldTasks tasks;
    std::optional<CommandReply> answer;
    const bool started = dispatch_command(name, std::move(args), services(), tasks,
                                          [&](CommandReply reply) { answer = std::move(reply); });
    EXPECT_TRUE(started);
    EXPECT_EQ(tasks.tasks.size(), 1u);
    EXPECT_FALSE(answer.has_value());  // nothing runs before the task does
    // Guarded so that a wrong task count fails the expectations above instead of indexing out of
    // range.
    if (tasks.tasks.size() == 1) tasks.tasks[0]();
    EXPECT_TRUE(answer.has_value());
    // value_or yields a default reply with ok false when nothing was answered.
    return answer.value_or(CommandReply{});
  }

  testing::AppDataHome home;
  XdgAppDataResolver resolver;
  PosixProcessStarter starter;
};

class UnknownName : public Dispatch, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnknownName, DeclinedWithoutATaskOrAReply) {
  HeldTasks tasks;
  bool replied = false;
  EXPECT_FALSE(dispatch_command(GetParam(), "{}", services(), tasks,
                                [&](CommandReply) { replied = true; }));
  EXPECT_TRUE(tasks.tasks.empty());
  EXPECT_FALSE(replied);
  EXPECT_EQ(command_not_found_text(GetParam()), "Command " + GetParam() + " not found");
}

// Near misses of each name: changes of case, surrounding spaces, a trailing NUL byte (the 11-byte
// string), one character short or extra, and same-length strings such as 0123456789abcdef (16
// bytes, like reveal_in_folder). None may queue a task or reply.
INSTANTIATE_TEST_SUITE_P(
    Names, UnknownName,
    ::testing::Values("Run_rescue", "RUN_RESCUE", "run_rescuE", "run_rescue ", " run_rescue",
                      std::string("run_rescue\0", 11), "run_rescu", "make_thumbnail",
                      "make_thumbnailss", "Make_thumbnails", "reveal_in_folders",
                      "reveal_in_Folder", "read_text_snippets", "read_text_snippeT",
                      "", "x", "run_rescue_x", "0123456789abcdef", "reveal-in-folder"));

// One call per known name. maxChars 4 counts characters, so the two-byte é still yields "héll".
// The reveal waits for one launch of the fake xdg-open, and an empty paths list answers "[]".
// run_rescue reads any phase string and fails later with the internal unknown-phase text.
TEST_F(Dispatch, EveryKnownNameStartsItsCommand) {
  fs::create_directories(home.working());
  write_file(home.working() / "a.txt", "h\u00e9llo \"world\"\n");
  testing::FakeProgram opener("xdg-open");

  const CommandReply snippet =
      call("read_text_snippet",
           R"({"path":")" + (home.working() / "a.txt").string() + R"(","maxChars":4})");
  EXPECT_EQ(snippet.text, "\"h\u00e9ll\"");
  EXPECT_TRUE(snippet.ok);

  const CommandReply reveal =
      call("reveal_in_folder", R"({"path":")" + home.outside().string() + R"("})");
  EXPECT_TRUE(reveal.ok);
  EXPECT_EQ(reveal.text, "null");
  EXPECT_EQ(opener.wait_for(1).size(), 1u);

  const CommandReply thumbnails = call("make_thumbnails", R"({"paths":[],"maxEdge":240})");
  EXPECT_TRUE(thumbnails.ok);
  EXPECT_EQ(thumbnails.text, "[]");

  const CommandReply run = call(
      "run_rescue", R"({"inputPath":")" + home.outside().string() + R"(","phase":"Preview"})");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.text, "internal: unknown run phase Preview");
}

// A plain text file is the input. The reply's keys are checked in their serialised order, and a
// null exportDir comes back as an empty string.
TEST_F(Dispatch, ARunRepliesWithItsResultJson) {
  write_file(home.outside() / "not-a-database.fp5", "plain text");
  const CommandReply run =
      call("run_rescue", R"({"inputPath":")" + (home.outside() / "not-a-database.fp5").string() +
                             R"(","phase":"preview","exportDir":null})");
  ASSERT_TRUE(run.ok) << run.text;
  const auto reply = nlohmann::ordered_json::parse(run.text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"exitCode", "reportJson", "stderr", "stdout",
                                            "exportDir", "integrity"}));
  EXPECT_EQ(reply["exportDir"], "");
  EXPECT_EQ(reply["integrity"]["verified"], true);
}

struct InvalidCase {
  const char* name;
  const char* args;
  const char* text;
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name << " " << c.args; }

class InvalidArgs : public Dispatch, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidArgs, RefusedBeforeTheBodyRuns) {
  const CommandReply reply = call(GetParam().name, GetParam().args);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, GetParam().text);
  EXPECT_FALSE(fs::exists(home.app_folder()));  // a run would have made its working folder
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidArgs,
    ::testing::Values(
        InvalidCase{"run_rescue", R"({"phase":"preview"})",
                    "invalid args `inputPath` for command `run_rescue`: missing field `inputPath`"},
        InvalidCase{"run_rescue", R"({"inputPath":"/","phase":"preview","overwriteConfirmed":"no"})",
                    "invalid args `overwriteConfirmed` for command `run_rescue`: invalid type: "
                    "string, expected a boolean"},
        InvalidCase{"run_rescue", R"({"inputPath":"/","exportDir":7,"phase":"preview"})",
                    "invalid args `exportDir` for command `run_rescue`: invalid type: number, "
                    "expected a string"},
        InvalidCase{"make_thumbnails", R"({"paths":[],"maxEdge":-1})",
                    "invalid args `maxEdge` for command `make_thumbnails`: invalid value: -1, "
                    "expected an unsigned 32-bit integer"},
        InvalidCase{"make_thumbnails", R"({"maxEdge":64})",
                    "invalid args `paths` for command `make_thumbnails`: missing field `paths`"},
        InvalidCase{"reveal_in_folder", R"({"path":5})",
                    "invalid args `path` for command `reveal_in_folder`: invalid type: number, "
                    "expected a string"},
        InvalidCase{"read_text_snippet", R"({"path":"/a","maxChars":1.5})",
                    "invalid args `maxChars` for command `read_text_snippet`: invalid value: 1.5, "
                    "expected an unsigned 64-bit integer"},
        InvalidCase{"read_text_snippet", R"({"maxChars":1})",
                    "invalid args `path` for command `read_text_snippet`: missing field `path`"},
        // A lone surrogate no path crosses as names its argument; the rest
        // of the call is still read.
        InvalidCase{"read_text_snippet", R"({"path":"/tmp/\uD800x","maxChars":1})",
                    "invalid args `path` for command `read_text_snippet`: invalid value: a string "
                    "with the unpaired surrogate U+D800, expected a file path"},
        InvalidCase{"run_rescue", R"({"inputPath":"/f\udcfcr.fp5","phase":"\udfff"})",
                    "invalid args `phase` for command `run_rescue`: invalid value: a string with "
                    "the unpaired surrogate U+DFFF, expected a string"}));

// Holds each start until `expected` starts are under way at once.
class MeetingStarter final : public ProcessStarter {
 public:
  // expected is how many calls must be inside start_detached at the same time before any of them
  // may return.
  explicit MeetingStarter(int expected) : expected_(expected) {}
  std::expected<void, std::string> start_detached(const std::string&,
                                                  const std::string&) override {
    std::unique_lock lock(mutex_);
    ++inside_;
    met_.notify_all();
    // Each caller waits until the count is reached; a call left alone returns an error after 30
    // seconds, which its reply shows as a failure.
    if (!met_.wait_for(lock, 30s, [&] { return inside_ >= expected_; })) {
      return std::unexpected(std::string("the calls did not run at the same time"));
    }
    return {};
  }

 private:
  std::mutex mutex_;
  std::condition_variable met_;
  int inside_ = 0;
  int expected_;
};

// Refuses every task, as a system out of threads or memory does.
class NoThreadsLeft final : public TaskRunner {
 public:
  // Returns a fixed error text without keeping the task, so dispatch must reply from the calling
  // thread.
  std::expected<void, std::string> spawn(std::function<void()>) override {
    return std::unexpected(std::string("Resource temporarily unavailable (os error 11)"));
  }
};

TEST_F(Dispatch, ACallWhoseTaskCannotStartFailsAloneAndTheNextOneRuns) {
  NoThreadsLeft no_threads;
  Replies refused;
  const std::string args = R"({"path":")" + home.outside().string() + R"("})";
  EXPECT_TRUE(dispatch_command("reveal_in_folder", args, services(), no_threads,
                               refused.collector()));
  // The refused start is answered before dispatch_command returns, so this wait finds the reply at
  // once.
  const auto failure = refused.wait_for(1);
  ASSERT_EQ(failure.size(), 1u);
  EXPECT_FALSE(failure[0].reply.ok);
  EXPECT_EQ(failure[0].reply.text,
            "Could not start the command: Resource temporarily unavailable (os error 11)");

  // A second call with a working runner shows that the refusal left nothing behind to block later
  // calls.
  testing::FakeProgram opener("xdg-open");
  ThreadTaskRunner tasks;
  Replies answered;
  EXPECT_TRUE(dispatch_command("reveal_in_folder", args, services(), tasks, answered.collector()));
  const auto next = answered.wait_for(1);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_TRUE(next[0].reply.ok) << next[0].reply.text;
}

// Both replies succeed only if the two reveals wait inside MeetingStarter together, which needs
// two worker threads at once. Each reply's thread must differ from the test thread and from the
// other reply's thread.
TEST_F(Dispatch, TwoCallsRunAtOnceOnWorkerThreads) {
  MeetingStarter meeting(2);
  ThreadTaskRunner tasks;
  Replies replies;
  const std::string args = R"({"path":")" + home.outside().string() + R"("})";
  const ShellServices both{resolver, meeting};
  EXPECT_TRUE(dispatch_command("reveal_in_folder", args, both, tasks, replies.collector()));
  EXPECT_TRUE(dispatch_command("reveal_in_folder", args, both, tasks, replies.collector()));
  const auto received = replies.wait_for(2);
  ASSERT_EQ(received.size(), 2u);
  for (const auto& r : received) {
    EXPECT_TRUE(r.reply.ok) << r.reply.text;
    EXPECT_NE(r.thread, std::this_thread::get_id());
  }
  EXPECT_NE(received[0].thread, received[1].thread);
}

}  // namespace
}  // namespace quillory::shell
