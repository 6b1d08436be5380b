// The program's entry point: the command-line face when asked for, else the
// window.

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_cli.h"
#include "shell/gtk/desktop_app.h"
#include "shell/posix_process_start.h"
#include "shell/thread_task_runner.h"
#include "shell/xdg_app_data.h"

namespace {

constexpr int kUnexpectedFailure = 101;

[[noreturn]] void end_after_unexpected_failure() {
  std::cerr << "quillory-gui: unexpected failure, the program stopped\n" << std::flush;
  std::_Exit(kUnexpectedFailure);
}

int run_program(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--rescue-run") return quillory::run_cli(args);
  }
  const quillory::shell::XdgAppDataResolver app_data;
  quillory::shell::PosixProcessStarter processes;
  quillory::shell::ThreadTaskRunner tasks;
  // Commands still running when the window closes are not waited for; an
  // export they were writing stays under its temporary name.
  quillory::shell::gtk::end_process(quillory::shell::gtk::run_desktop({app_data, processes}, tasks));
}

}  // namespace

int main(int argc, char** argv) {
  // Anything that escapes, even past a noexcept boundary, ends with 101
  // rather than a signal.
  std::set_terminate(end_after_unexpected_failure);
  // A closed pipe on standard error drops the messages, not the exit code.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) fails the one write that passes it with
  // "File too large", a save error like any other, instead of killing the
  // run before it has saved the rest and its report.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return run_program(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "quillory-gui: unexpected failure: " << failure.what() << '\n' << std::flush;
  } catch (...) {
    std::cerr << "quillory-gui: unexpected failure\n" << std::flush;
  }
  return kUnexpectedFailure;
}
