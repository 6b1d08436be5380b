// Until the page files are embedded: no files.
#include "web/embedded.h"

namespace quillory::web {
std::span<const EmbeddedFile> embedded_page_files() { return {}; }
}  // namespace quillory::web
