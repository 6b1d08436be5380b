#pragma once
// A TaskRunner that gives every task a thread of its own.

#include "shell/dispatch.h"

namespace quillory::shell {

// Each task runs on a new, detached thread, never on the caller's; nobody
// waits for it, so a window may close while a run is under way. A thread
// that cannot be started (a thread or memory limit) fails that task alone.
class ThreadTaskRunner final : public TaskRunner {
 public:
  std::expected<void, std::string> spawn(std::function<void()> task) override;
};

}  // namespace quillory::shell
