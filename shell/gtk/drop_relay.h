#pragma once
// Native file drag-and-drop on the web view, turned into the page's four
// events with local paths: window.dispatchEvent(new CustomEvent(
// "quillory-drag-drop", {detail: {type, paths}})) with type "enter", "over",
// "drop" or "leave". WebKit's own drag handling runs as well, so the page
// still sees its HTML drag events (without paths).

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace quillory::shell::gtk {

inline constexpr const char* kDragDropEvent = "quillory-drag-drop";

// Watches `view` for as long as it lives.
void relay_file_drops(WebKitWebView* view);

// Sends one event to the page, the paths passed as data, never as script
// text. Nothing is sent while the view shows another origin.
void deliver_drop_event(WebKitWebView* view, const char* type,
                        const std::vector<std::string>& paths);

}  // namespace quillory::shell::gtk
