#pragma once
// The desktop face from start to end: the application context built on a
// thread of its own with an 8 MiB stack, GTK set up, the window opened and
// its loop run until the window closes.

#include <expected>
#include <functional>
#include <string>

#include "shell/dispatch.h"

namespace quillory::shell::gtk {

inline constexpr int kDesktopFailure = 101;

// 0 once the window has closed. kDesktopFailure after one line on standard
// error when the context thread cannot start, the context cannot be built,
// or GTK cannot start (no display). Commands still running are not waited
// for: end the process with end_process at once.
int run_desktop(const ShellServices& shell, TaskRunner& tasks);

// Runs `work` on a thread of its own with an 8 MiB stack and waits for it.
// Fails with "unable to create thread with 8MiB stack: {system error}".
std::expected<void, std::string> run_on_8mib_stack(const std::function<void()>& work);

// Flushes the standard streams and ends the process with `code` without
// running destructors or waiting for worker threads.
[[noreturn]] void end_process(int code);

}  // namespace quillory::shell::gtk
