/*
 * Turns the JSON argument text that the page sends for the open and ask dialog calls into
 * requests, and turns a picked path back into JSON. Each decoder first reads the text as an
 * object, tolerating bad input. It then checks keys one by one and returns the invalid-args text
 * naming the key at the first fault. Page texts pass through page_text_of_carried before they are
 * shown or made into native bytes. The open call checks directory, then multiple, then filters, so
 * when several keys are wrong only the first in that order is reported.
 */
#include "shell/gtk/dialog_calls.h"

#include <nlohmann/json.hpp>

#include "shell/json_lone_surrogates.h"
#include "shell/page_path_text.h"

namespace quillory::shell::gtk {
namespace {

using nlohmann::json;

// Worded like the commands' own argument faults.
std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
  // The reason is appended after the key and command, for example key filters and reason "missing
  // field `name`" give invalid args `filters` for command `plugin:dialog|open`: missing field
  // `name`.
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}

std::string wrong_type(const json& value, std::string_view expected) {
  // Any kind not named above falls to "number", so integers and floats read alike: {"multiple":0}
  // gives invalid type: number, expected a boolean.
  const char* kind = value.is_null()      ? "null"
                     : value.is_boolean() ? "boolean"
                     : value.is_string()  ? "string"
                     : value.is_array()   ? "array"
                     : value.is_object()  ? "object"
                                          : "number";
  return "invalid type: " + std::string(kind) + ", expected " + std::string(expected);
}

// A text of the page for a person to read.
std::string shown(const json& text) {
  // Precondition: `text` is a JSON string, since get_ref throws otherwise; every caller checks
  // is_string first.
  return shown_text(page_text_of_carried(text.get_ref<const std::string&>()));
}

// Text that is not a JSON object carries no keys.
json parse_object(std::string_view args_json) {
  // With exceptions off, unparsable text gives a discarded value instead of throwing; that value
  // and any non-object, such as null or [1], become an empty object, so every key reads as
  // missing.
  json args = json::parse(carry_lone_surrogates(args_json), nullptr, false);
  return args.is_object() ? args : json::object();
}

// False when absent or null.
std::expected<bool, std::string> optional_flag(const json& args, const char* key) {
  const auto found = args.find(key);
  // Null counts as absent, so {"directory":null} reads as false rather than as a type fault.
  if (found == args.end() || found->is_null()) return false;
  if (!found->is_boolean()) {
    return std::unexpected(invalid_args(key, kOpenDialogCall, wrong_type(*found, "a boolean")));
  }
  return found->get<bool>();
}

std::expected<std::optional<FileFilter>, std::string> decode_filters(const json& args) {
  const auto found = args.find("filters");
  if (found == args.end() || found->is_null()) return std::nullopt;
  const auto refuse = [](const std::string& why) {
    return std::unexpected(invalid_args("filters", kOpenDialogCall, why));
  };
  if (!found->is_array()) return refuse(wrong_type(*found, "an array of filters"));
  // An empty array asks for no filter, the same as an absent or null one.
  if (found->empty()) return std::nullopt;
  if (found->size() > 1) return refuse("at most one filter is offered");
  const json& entry = found->front();
  if (!entry.is_object()) return refuse(wrong_type(entry, "a filter"));
  const auto name = entry.find("name");
  const auto extensions = entry.find("extensions");
  if (name == entry.end()) return refuse("missing field `name`");
  if (!name->is_string()) return refuse(wrong_type(*name, "a string"));
  if (extensions == entry.end()) return refuse("missing field `extensions`");
  if (!extensions->is_array()) return refuse(wrong_type(*extensions, "an array of strings"));
  // The name is made into display text, while each extension goes through native_of, which can
  // fail and so can refuse the whole filter.
  FileFilter filter{shown(*name), {}};
  for (const json& extension : *extensions) {
    if (!extension.is_string()) return refuse(wrong_type(extension, "a string"));
    auto bytes = native_of(page_text_of_carried(extension.get_ref<const std::string&>()));
    if (!bytes) return refuse("invalid value: " + bytes.error() + ", expected an extension");
    filter.extensions.push_back(std::move(*bytes));
  }
  return filter;
}

}  // namespace

std::expected<OpenDialogRequest, std::string> decode_open_dialog_args(std::string_view args_json) {
  const json args = parse_object(args_json);
  const auto folder = optional_flag(args, "directory");
  if (!folder) return std::unexpected(folder.error());
  const auto multiple = optional_flag(args, "multiple");
  if (!multiple) return std::unexpected(multiple.error());
  // Multiple is checked before filters, so {"multiple":true,"filters":{}} reports `multiple`.
  if (*multiple) {
    return std::unexpected(
        invalid_args("multiple", kOpenDialogCall, "multiple selection is not offered"));
  }
  // Filters are decoded even for a folder picker, so a malformed filter still fails there; only a
  // valid one is dropped.
  auto filter = decode_filters(args);
  if (!filter) return std::unexpected(filter.error());
  OpenDialogRequest request;
  request.folder = *folder;
  if (!request.folder) request.filter = std::move(*filter);
  return request;
}

std::expected<std::string, std::string> decode_ask_dialog_args(std::string_view args_json) {
  const json args = parse_object(args_json);
  const auto message = args.find("message");
  if (message == args.end()) {
    return std::unexpected(invalid_args("message", kAskDialogCall, "missing field `message`"));
  }
  if (!message->is_string()) {
    return std::unexpected(invalid_args("message", kAskDialogCall, wrong_type(*message, "a string")));
  }
  // A lone surrogate carried from the page reaches the question as U+FFFD.
  return shown(*message);
}

std::string picked_path_json(const std::optional<std::string>& path) {
  // A cancelled pick answers JSON null, which the page can tell apart from the empty path "".
  if (!path) return "null";
  return page_text_json(*path);
}

}  // namespace quillory::shell::gtk
