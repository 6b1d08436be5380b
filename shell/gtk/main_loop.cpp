/*
 * Queues work as a one-shot idle source on GLib's default main context; the heap-held function is
 * freed by the destroy notify once the source is gone.
 */
#include "shell/gtk/main_loop.h"

#include <glib.h>

namespace quillory::shell::gtk {

void run_on_main_loop(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quillory::shell::gtk
