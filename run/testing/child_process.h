#pragma once
// Runs a program as a user would: its own process, standard output and
// standard error captured, optional resource limits, its exit status and
// resource use reported.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/testing/temp_folder.h"

namespace quillory::testing {

struct ChildOptions {
  std::filesystem::path working_folder;     // empty: the caller's
  std::optional<rlim_t> address_space;      // RLIMIT_AS in bytes
  std::optional<rlim_t> file_size;          // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it
  bool discard_output = false;              // send both streams to /dev/null
  std::optional<int> cpu;                   // run on this processor only
};

inline ChildOptions in_folder(std::filesystem::path folder) {
  ChildOptions options;
  options.working_folder = std::move(folder);
  return options;
}

struct ChildResult {
  int exit_code = -1;    // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  struct rusage usage {};
};

// A program started in a process of its own; wait() collects what it did.
// argv[0] is passed as given; `program` is what is executed.
class Child {
 public:
  Child(const std::filesystem::path& program, const std::vector<std::string>& argv,
        const ChildOptions& options = {})
      : discard_(options.discard_output),
        out_path_(discard_ ? "/dev/null" : (capture_ / "out").string()),
        err_path_(discard_ ? "/dev/null" : (capture_ / "err").string()) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const std::string folder = options.working_folder.string();
    cpu_set_t one_cpu;
    CPU_ZERO(&one_cpu);
    if (options.cpu) CPU_SET(*options.cpu, &one_cpu);

    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to exec.
      const int out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
      if (options.address_space) {
        const rlimit limit{*options.address_space, *options.address_space};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
      }
      if (options.file_size) {
        // SIGXFSZ keeps the default a shell leaves it: the program must
        // survive the limit on its own.
        const rlimit limit{*options.file_size, *options.file_size};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      if (options.cpu && ::sched_setaffinity(0, sizeof one_cpu, &one_cpu) != 0) ::_exit(126);
      ::execv(program.c_str(), args.data());
      ::_exit(127);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

  pid_t pid() const { return pid_; }

  ChildResult wait() {
    ChildResult result;
    if (pid_ < 0 || waited_) return result;
    waited_ = true;
    int status = 0;
    while (::wait4(pid_, &status, 0, &result.usage) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (!discard_) {
      result.out = read_file(out_path_);
      result.err = read_file(err_path_);
    }
    return result;
  }

 private:
  TempFolder capture_;
  bool discard_;
  std::string out_path_;
  std::string err_path_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

inline ChildResult run_child(const std::filesystem::path& program,
                             const std::vector<std::string>& argv,
                             const ChildOptions& options = {}) {
  return Child(program, argv, options).wait();
}

}  // namespace quillory::testing
