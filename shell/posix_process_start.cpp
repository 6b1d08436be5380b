#include "shell/posix_process_start.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <future>
#include <system_error>
#include <thread>

#include "run/fs_platform.h"

extern char** environ;

namespace quillory::shell {

std::expected<void, std::string> PosixProcessStarter::start_detached(const std::string& program,
                                                                     const std::string& argument) {
  // The reaper exists before the child does: a child that nobody could reap
  // would stay a zombie for the life of the window.
  std::promise<pid_t> started;
  std::future<pid_t> child = started.get_future();
  std::thread reaper;
  try {
    reaper = std::thread([child = std::move(child)]() mutable {
      const pid_t pid = child.get();
      if (pid <= 0) return;
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    });
  } catch (const std::system_error& error) {
    return std::unexpected(platform::system_error_text(error.code()));
  }
  reaper.detach();

  std::string program_text = program;
  std::string argument_text = argument;
  char* argv[] = {program_text.data(), argument_text.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  int failure = ::posix_spawn_file_actions_init(&actions);
  if (failure == 0) {
    failure = ::posix_spawnattr_init(&attributes);
    if (failure != 0) ::posix_spawn_file_actions_destroy(&actions);
  }
  if (failure == 0) {
    // The program (and the file manager it starts) outlives the window: it
    // gets the standard streams and none of the descriptors that the window's
    // libraries left open without close-on-exec, and the signals this
    // program ignores for itself act on it as usual.
    sigset_t usual;
    sigemptyset(&usual);
    sigaddset(&usual, SIGPIPE);
    sigaddset(&usual, SIGXFSZ);
    failure = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (failure == 0) failure = ::posix_spawnattr_setsigdefault(&attributes, &usual);
    if (failure == 0) failure = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    if (failure == 0) {
      failure = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
  }
  started.set_value(failure == 0 ? pid : -1);
  if (failure != 0) {
    return std::unexpected(platform::system_error_text({failure, std::system_category()}));
  }
  return {};
}

}  // namespace quillory::shell
