#pragma once
// Hands work from any thread to the thread that runs the window's loop
// (GLib's default main context).

#include <functional>

namespace quillory::shell::gtk {

// Queues `work` on the default main context; it runs there, on the loop's
// own thread, when the loop is next free. Never runs it on the calling
// thread, even when the context is not busy (g_main_context_invoke would,
// on a worker, whenever the loop is between iterations).
void run_on_main_loop(std::function<void()> work);

}  // namespace quillory::shell::gtk
