#pragma once
// The two dialog calls the page makes through the command channel: their
// arguments as the page-side library sends them, and the JSON of their
// answers.
//   plugin:dialog|open  {directory, multiple, filters: [{name, extensions}]}
//                       -> the chosen path, or null when cancelled
//   plugin:dialog|ask   {message} -> true for yes, false otherwise

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/dialogs.h"

namespace quillory::shell::gtk {

inline constexpr std::string_view kOpenDialogCall = "plugin:dialog|open";
inline constexpr std::string_view kAskDialogCall = "plugin:dialog|ask";

struct OpenDialogRequest {
  bool folder = false;
  std::optional<FileFilter> filter;  // never set for a folder
};

// A missing `directory` or `multiple` counts as false and missing `filters`
// as none. Multiple selection and more than one filter are not offered. The
// failure is the invalid-args text naming the key.
std::expected<OpenDialogRequest, std::string> decode_open_dialog_args(std::string_view args_json);

// The question's text; `message` is required.
std::expected<std::string, std::string> decode_ask_dialog_args(std::string_view args_json);

// The native path as a JSON string in the page's form (page_path_text.h),
// or null.
std::string picked_path_json(const std::optional<std::string>& path);

}  // namespace quillory::shell::gtk
