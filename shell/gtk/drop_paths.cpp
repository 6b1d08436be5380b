#include "shell/gtk/drop_paths.h"

#include <glib.h>

namespace quillory::shell::gtk {

std::vector<std::string> local_paths_from_uris(const char* const* uris) {
  std::vector<std::string> paths;
  if (uris == nullptr) return paths;
  for (const char* const* uri = uris; *uri != nullptr; ++uri) {
    gchar* hostname = nullptr;
    gchar* path = g_filename_from_uri(*uri, &hostname, nullptr);
    // A file named under another machine's host name is not a local path.
    const bool local = path != nullptr &&
                       (hostname == nullptr || g_strcmp0(hostname, "localhost") == 0 ||
                        g_strcmp0(hostname, g_get_host_name()) == 0);
    if (local) paths.push_back(path);
    g_free(path);
    g_free(hostname);
  }
  return paths;
}

}  // namespace quillory::shell::gtk
