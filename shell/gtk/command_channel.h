#pragma once
// The page's way into the program: the script message handler "quillory"
// with replies. The page posts {cmd, args}; the answer resolves its Promise
// with the result's JSON text, or rejects it with the failure text.
// The dialog calls go to the window's dialogs on the main loop; every other
// name goes to dispatch_command, whose worker-thread answer is carried back
// to the main loop before it reaches the page.

#include <webkit2/webkit2.h>

#include "shell/dialogs.h"
#include "shell/dispatch.h"

namespace quillory::shell::gtk {

inline constexpr const char* kChannelName = "quillory";

struct ChannelServices {
  ShellServices shell;
  TaskRunner& tasks;
  Dialogs& dialogs;
};

// Listens on `view`'s user content manager. Calls are answered only while
// the view shows the page's own origin. `services` must outlive the view.
void install_command_channel(WebKitWebView* view, ChannelServices& services);

// Stops answering; later messages find no handler. For a view whose
// services are about to go.
void remove_command_channel(WebKitWebView* view);

// The answer to a call from any other origin.
inline constexpr const char* kForeignPageText = "Only the app's own page may call its commands.";
// The answer to a message that is not {cmd: text, args}.
inline constexpr const char* kMalformedCallText = "The page sent a call without a command name.";

}  // namespace quillory::shell::gtk
