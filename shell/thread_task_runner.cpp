/*
 * Starts each task on a detached std::thread and turns a failed start into error text. A
 * system_error keeps its own code, while a bad_alloc is reported with the not-enough-memory code's
 * text.
 */
#include "shell/thread_task_runner.h"

#include <new>
#include <system_error>
#include <thread>

#include "run/fs_platform.h"

namespace quillory::shell {

std::expected<void, std::string> ThreadTaskRunner::spawn(std::function<void()> task) {
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(platform::system_error_text(error.code()));
  } catch (const std::bad_alloc&) {
    return std::unexpected(
        platform::system_error_text(std::make_error_code(std::errc::not_enough_memory)));
  }
  return {};
}

}  // namespace quillory::shell
