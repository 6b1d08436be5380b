#pragma once
// Hands work from any thread to the thread that runs the window's loop (the
// owner of GLib's default main context).

#include <functional>

namespace quillory::shell::gtk {

// Runs `work` on the main loop: at once when called there, else as soon as
// the loop is free. Never blocks the caller.
void run_on_main_loop(std::function<void()> work);

}  // namespace quillory::shell::gtk
