#pragma once
// The one window: a GTK window, decorated by the window manager, holding a
// web view that shows the embedded page and nothing else.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/dialogs.h"
#include "shell/dispatch.h"
#include "shell/gtk/app_context.h"
#include "shell/gtk/command_channel.h"

namespace quillory::shell::gtk {

struct WindowServices {
  ShellServices shell;
  TaskRunner& tasks;
  Dialogs* dialogs = nullptr;  // nullptr: the native dialogs over this window
};

class MainWindow {
 public:
  // Creates the window from `context`, shows it and starts loading the page.
  // The window owns the returned object and frees it when it is destroyed;
  // `context` and the services must outlive it.
  static MainWindow& open(const AppContext& context, const WindowServices& services);

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  MainWindow(const AppContext& context, const WindowServices& services);
  ~MainWindow();

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<Dialogs> native_dialogs_;
  ChannelServices channel_;
};

}  // namespace quillory::shell::gtk
