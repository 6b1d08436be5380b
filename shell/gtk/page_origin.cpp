/*
 * Checks an address against the page's origin by parsing it with GLib and testing each part.
 */
#include "shell/gtk/page_origin.h"

#include <glib.h>


namespace quillory::shell::gtk {

bool is_page_uri(const char* uri) {
  if (uri == nullptr) return false;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return false;
  const char* host = g_uri_get_host(parsed);
  // The scheme matches in any ASCII letter case but the host only exactly; a null host is refused
  // before the string_view comparison, which needs a valid pointer.
  const bool inside = g_ascii_strcasecmp(g_uri_get_scheme(parsed), kPageScheme) == 0 &&
                      host != nullptr && host == kPageHost && g_uri_get_port(parsed) == -1 &&
                      g_uri_get_userinfo(parsed) == nullptr;
  g_uri_unref(parsed);
  return inside;
}

}  // namespace quillory::shell::gtk
