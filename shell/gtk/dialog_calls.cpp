#include "shell/gtk/dialog_calls.h"

#include <nlohmann/json.hpp>

namespace quillory::shell::gtk {
namespace {

using nlohmann::json;

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}

std::expected<json, std::string> parse_object(std::string_view args_json,
                                              std::string_view command) {
  json args = json::parse(args_json, nullptr, false);
  if (args.is_discarded() || !args.is_object()) {
    return std::unexpected(invalid_args("args", command, "expected a JSON object"));
  }
  return args;
}

// False when absent or null.
std::expected<bool, std::string> optional_flag(const json& args, const char* key,
                                               std::string_view command) {
  const auto found = args.find(key);
  if (found == args.end() || found->is_null()) return false;
  if (!found->is_boolean()) return std::unexpected(invalid_args(key, command, "expected a boolean"));
  return found->get<bool>();
}

std::expected<std::optional<FileFilter>, std::string> decode_filters(const json& args) {
  const auto found = args.find("filters");
  if (found == args.end() || found->is_null()) return std::nullopt;
  const auto wrong = [](const char* why) {
    return std::unexpected(invalid_args("filters", kOpenDialogCall, why));
  };
  if (!found->is_array()) return wrong("expected an array");
  if (found->empty()) return std::nullopt;
  if (found->size() > 1) return wrong("at most one filter is offered");
  const json& entry = found->front();
  if (!entry.is_object()) return wrong("expected a filter object");
  const auto name = entry.find("name");
  const auto extensions = entry.find("extensions");
  if (name == entry.end() || !name->is_string()) return wrong("a filter needs a text `name`");
  if (extensions == entry.end() || !extensions->is_array()) {
    return wrong("a filter needs an array of `extensions`");
  }
  FileFilter filter{name->get<std::string>(), {}};
  for (const json& extension : *extensions) {
    if (!extension.is_string()) return wrong("an extension must be a text");
    filter.extensions.push_back(extension.get<std::string>());
  }
  return filter;
}

}  // namespace

std::expected<OpenDialogRequest, std::string> decode_open_dialog_args(std::string_view args_json) {
  const auto args = parse_object(args_json, kOpenDialogCall);
  if (!args) return std::unexpected(args.error());
  const auto folder = optional_flag(*args, "directory", kOpenDialogCall);
  if (!folder) return std::unexpected(folder.error());
  const auto multiple = optional_flag(*args, "multiple", kOpenDialogCall);
  if (!multiple) return std::unexpected(multiple.error());
  if (*multiple) {
    return std::unexpected(
        invalid_args("multiple", kOpenDialogCall, "multiple selection is not offered"));
  }
  auto filter = decode_filters(*args);
  if (!filter) return std::unexpected(filter.error());
  OpenDialogRequest request;
  request.folder = *folder;
  if (!request.folder) request.filter = std::move(*filter);
  return request;
}

std::expected<std::string, std::string> decode_ask_dialog_args(std::string_view args_json) {
  const auto args = parse_object(args_json, kAskDialogCall);
  if (!args) return std::unexpected(args.error());
  const auto message = args->find("message");
  if (message == args->end()) {
    return std::unexpected(invalid_args("message", kAskDialogCall, "missing required key"));
  }
  if (!message->is_string()) {
    return std::unexpected(invalid_args("message", kAskDialogCall, "expected a text"));
  }
  return message->get<std::string>();
}

std::string picked_path_json(const std::optional<std::string>& path) {
  if (!path) return "null";
  return json(*path).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace quillory::shell::gtk
