#pragma once
// The paths of dragged files, from the URI list that the drag carries.

#include <string>
#include <vector>

namespace quillory::shell::gtk {

// The local file paths named by `uris` (a NULL-terminated list, as
// gtk_selection_data_get_uris gives it), in order, each as its native bytes.
// URIs that name no local file are left out.
std::vector<std::string> local_paths_from_uris(const char* const* uris);

}  // namespace quillory::shell::gtk
