#include "shell/thread_task_runner.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "run/fs_platform.h"

namespace quillory::shell {

void ThreadTaskRunner::spawn(std::function<void()> task) {
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "unable to start a command task: %s\n",
                 platform::system_error_text(error.code()).c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
}

}  // namespace quillory::shell
