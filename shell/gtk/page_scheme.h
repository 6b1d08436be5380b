#pragma once
// Serves the embedded page files under quillory://app/, each with its
// content type and the content security policy as a header; every other
// address is answered with 404.

#include <webkit2/webkit2.h>

#include "shell/gtk/app_context.h"

namespace quillory::shell::gtk {

// `context` must outlive `web_context`.
void register_page_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace quillory::shell::gtk
