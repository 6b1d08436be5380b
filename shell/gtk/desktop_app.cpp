/*
 * Starts the desktop front end: it builds and checks the app context on a thread with an 8 MiB
 * stack, initialises GTK, opens the main window and runs the GTK main loop until that window is
 * destroyed. A failure before the loop prints one line to standard error and returns
 * kDesktopFailure. end_process flushes all output and ends the process without running exit
 * handlers or destructors.
 */
#include "shell/gtk/desktop_app.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <iostream>
#include <string>
#include <system_error>

#include "run/fs_platform.h"
#include "shell/gtk/app_context.h"
#include "shell/gtk/main_window.h"

namespace quillory::shell::gtk {
namespace {

// 8 x 1024 x 1024 = 8,388,608 bytes.
constexpr std::size_t kContextStack = 8u * 1024 * 1024;

// The context, or the line to print.
std::expected<AppContext, std::string> build_on_big_stack() {
  // Starts as a failure, so it holds a value even if the thread never runs.
  std::expected<AppContext, std::string> built = std::unexpected(std::string("not built"));
  // built is captured by reference; the join inside run_on_8mib_stack finishes the write before it
  // is read.
  const auto ran = run_on_8mib_stack([&] { built = build_app_context(); });
  if (!ran) return std::unexpected(ran.error());
  if (!built) {
    return std::unexpected("the generated application context failed during creation: " +
                           built.error());
  }
  return built;
}

}  // namespace

std::expected<void, std::string> run_on_8mib_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // If the stack size is refused, no thread is created and that error is reported.
  int failure = pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread{};
  if (failure == 0) {
    failure = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
          (*static_cast<const std::function<void()>*>(data))();
          return nullptr;
        },
        const_cast<std::function<void()>*>(&work));
  }
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    return std::unexpected(
        "unable to create thread with 8MiB stack: " +
        platform::system_error_text(std::error_code(failure, std::generic_category())));
  }
  // Joining makes the call synchronous, so work's captures stay valid and its effects are visible
  // once this returns.
  pthread_join(thread, nullptr);
  return {};
}

int run_desktop(const ShellServices& shell, TaskRunner& tasks) {
  const std::expected<AppContext, std::string> context = build_on_big_stack();
  if (!context) {
    std::cerr << context.error() << '\n' << std::flush;
    return kDesktopFailure;
  }
  // Ties the window to the desktop entry of the same name.
  g_set_prgname(context->identifier.c_str());
  g_set_application_name(context->product_name.c_str());
  // gtk_init_check returns false instead of ending the process when no display can be opened.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = gdk_get_display_arg_name();
    std::cerr << "error while running the rescue GUI: cannot open display: "
              << (display != nullptr ? display : "") << '\n'
              << std::flush;
    return kDesktopFailure;
  }
  const MainWindow& window = MainWindow::open(*context, {shell, tasks, nullptr});
  // Destroying the window ends gtk_main, and run_desktop then returns 0.
  g_signal_connect(window.window(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_main();
  return 0;
}

void end_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // std::_Exit skips atexit handlers and static destructors, which is why the buffered output is
  // flushed by hand first.
  std::_Exit(code);
}

}  // namespace quillory::shell::gtk
