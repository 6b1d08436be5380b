#include "shell/gtk/main_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillory::shell::gtk {
namespace {

// A worker hands over while the loop is between iterations, when nobody
// holds the main context: the work must still wait for the loop's thread.
TEST(MainLoopTest, WorkFromAWorkerRunsOnTheLoopsThread) {
  std::atomic<bool> ran = false;
  std::thread::id ran_on;
  std::thread worker([&] {
    run_on_main_loop([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
  });
  worker.join();
  EXPECT_FALSE(ran) << "ran before the loop did";
  while (!ran) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MainLoopTest, WorkFromTheLoopsThreadWaitsForTheLoopInOrder) {
  std::vector<int> order;
  run_on_main_loop([&] { order.push_back(1); });
  run_on_main_loop([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  while (order.size() < 2) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace quillory::shell::gtk
