#pragma once
// Runs a check as an ordinary user, where permissions hold; root passes
// every permission test. The check runs in a child process and reports
// through its exit status.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace quillory::shell::testing {

inline constexpr uid_t kNobody = 65534;

// True when `check` returned true. Call it before any thread is started.
inline bool holds_as_other_user(const std::function<bool()>& check) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quillory::shell::testing
