#pragma once
// A TaskRunner that gives every task a thread of its own.

#include "shell/dispatch.h"

namespace quillory::shell {

// Each task runs on a new, detached thread, never on the caller's; nobody
// waits for it, so a window may close while a run is under way. Failing to
// start a thread ends the process with code 101 after one line on standard
// error, as any unexpected failure of the window's thread does.
class ThreadTaskRunner final : public TaskRunner {
 public:
  void spawn(std::function<void()> task) override;
};

}  // namespace quillory::shell
