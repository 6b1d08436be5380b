#include "shell/thread_task_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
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

}  // namespace
}  // namespace quillory::shell
