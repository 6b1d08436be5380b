#include "shell/thread_task_runner.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <latch>
#include <string>
#include <thread>

namespace quillory::shell {
namespace {

TEST(ThreadTaskRunner, RunsEachTaskOnAThreadOfItsOwnWithoutWaiting) {
  ThreadTaskRunner runner;
  std::latch both_running(2);
  std::promise<std::thread::id> first, second;
  auto first_id = first.get_future();
  auto second_id = second.get_future();
  // Each task waits for the other: they can only finish when both run at once.
  runner.spawn([&] {
    both_running.arrive_and_wait();
    first.set_value(std::this_thread::get_id());
  });
  runner.spawn([&] {
    both_running.arrive_and_wait();
    second.set_value(std::this_thread::get_id());
  });
  ASSERT_EQ(first_id.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(second_id.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto a = first_id.get();
  const auto b = second_id.get();
  EXPECT_NE(a, std::this_thread::get_id());
  EXPECT_NE(b, std::this_thread::get_id());
  EXPECT_NE(a, b);
}

// The address space this process has mapped so far, in bytes.
std::uint64_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// With no room left for a thread's stack, the task is refused with the
// system's text and never runs; 0 when that held.
int spawn_without_room() {
  ThreadTaskRunner runner;
  // Each new thread maps a stack of several MiB; one MiB more is not enough.
  const rlimit limit{mapped_bytes() + (1u << 20), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  bool ran = false;
  const auto started = runner.spawn([&ran] { ran = true; });
  return !started && !started.error().empty() && !ran ? 0 : 4;
}

// In a child of its own, which must go on to exit 0 rather than end at once.
TEST(ThreadTaskRunnerDeathTest, ATaskWithoutRoomForItsThreadFailsAloneAndTheProcessGoesOn) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's own mappings need the room a limit takes away";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(spawn_without_room()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillory::shell
