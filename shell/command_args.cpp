/*
 * Turns the JSON argument object of each shell command into a typed argument struct. Reader parses
 * the text once and hands out values by key. Each read_* function asks for its keys in a fixed
 * order and returns the first ArgsFault, which names the key and says what was wrong. Strings pass
 * through carry_lone_surrogates before parsing and through page_text_of_carried and native_of
 * after. invalid_args_text turns a fault into the message shown for a command.
 */
#include "shell/command_args.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "shell/json_lone_surrogates.h"
#include "shell/page_path_text.h"

namespace quillory::shell {
namespace {

using Json = nlohmann::json;

const char* kind_of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    case Json::value_t::binary: return "binary";
    // Integer, unsigned and floating numbers all report as "number".
    default: return "number";
  }
}

class Reader {
 public:
  explicit Reader(std::string_view json) {
    // Parsing without exceptions: malformed text, or a value that is not an object, leaves object_
    // empty, so every required key then reports as missing.
    Json parsed = Json::parse(carry_lone_surrogates(json), nullptr, false);
    if (parsed.is_object()) object_ = std::move(parsed);
  }

  // A text is the bytes it stands for (page_path_text.h); a path also may
  // not hold NUL, which would end it early on its way to the system.
  std::expected<std::string, ArgsFault> text(const char* key, bool is_path = false) const {
    const Json* value = find(key);
    if (value == nullptr) return missing(key);
    return bytes_of(key, *value, is_path);
  }

  std::expected<std::optional<std::string>, ArgsFault> optional_path(const char* key) const {
    const Json* value = find(key);
    // An explicit null counts the same as an absent key.
    if (value == nullptr || value->is_null()) return std::nullopt;
    return bytes_of(key, *value, true);
  }

  std::expected<bool, ArgsFault> optional_flag(const char* key) const {
    const Json* value = find(key);
    if (value == nullptr || value->is_null()) return false;
    // A present non-boolean, such as the string "true", is refused rather than read as true.
    if (!value->is_boolean()) return wrong_type(key, *value, "a boolean");
    return value->get<bool>();
  }

  std::expected<std::vector<std::string>, ArgsFault> paths(const char* key) const {
    const Json* value = find(key);
    if (value == nullptr) return missing(key);
    // Any element that is not a usable path stops the read with that element's fault, reported
    // under the array's key.
    if (!value->is_array()) return wrong_type(key, *value, "an array of strings");
    std::vector<std::string> list;
    for (const Json& element : *value) {
      auto path = bytes_of(key, element, true);
      if (!path) return std::unexpected(path.error());
      list.push_back(std::move(*path));
    }
    return list;
  }

  std::expected<std::uint64_t, ArgsFault> whole_number(const char* key, std::uint64_t largest,
                                                       const char* expected) const {
    const Json* value = find(key);
    if (value == nullptr) return missing(key);
    if (!value->is_number()) return wrong_type(key, *value, expected);
    if (value->is_number_unsigned()) {
      const auto number = value->get<std::uint64_t>();
      if (number <= largest) return number;
    } else if (value->is_number_integer()) {
      const auto number = value->get<std::int64_t>();
      // A negative number falls through to the fault below.
      if (number >= 0) return static_cast<std::uint64_t>(number);
    } else {
      // 2^64 as a double; every double below it converts exactly.
      const auto number = value->get<double>();
      // Accepts a double only when it is a whole number in range: 5.0 gives 5, while 5.5, -1.0 and
      // 1e20 are refused.
      if (number >= 0 && number == std::floor(number) && number < 18446744073709551616.0 &&
          static_cast<std::uint64_t>(number) <= largest) {
        return static_cast<std::uint64_t>(number);
      }
    }
    // dump() shows the value as JSON text, as in "invalid value: -3, expected an unsigned 32-bit
    // integer".
    return std::unexpected(
        ArgsFault{key, "invalid value: " + value->dump() + ", expected " + expected});
  }

 private:
  const Json* find(const char* key) const {
    const auto at = object_.find(key);
    return at == object_.end() ? nullptr : &*at;
  }

  static std::expected<std::string, ArgsFault> bytes_of(const char* key, const Json& value,
                                                        bool is_path) {
    const char* expected = is_path ? "a file path" : "a string";
    // A non-string is reported as wanting "a string" even for a path; only a string whose bytes
    // are unusable or hold NUL is reported as wanting "a file path".
    if (!value.is_string()) return wrong_type(key, value, "a string");
    auto bytes = native_of(page_text_of_carried(value.get_ref<const std::string&>()));
    if (!bytes) return invalid_value(key, bytes.error(), expected);
    if (is_path && bytes->find('\0') != std::string::npos) {
      return invalid_value(key, "a string with the NUL character", expected);
    }
    return std::move(*bytes);
  }

  static std::unexpected<ArgsFault> invalid_value(const char* key, const std::string& what,
                                                  const char* expected) {
    return std::unexpected(ArgsFault{key, "invalid value: " + what + ", expected " + expected});
  }

  static std::unexpected<ArgsFault> missing(const char* key) {
    return std::unexpected(ArgsFault{key, std::string("missing field `") + key + "`"});
  }

  static std::unexpected<ArgsFault> wrong_type(const char* key, const Json& value,
                                               const char* expected) {
    return std::unexpected(ArgsFault{
        key, std::string("invalid type: ") + kind_of(value) + ", expected " + expected});
  }

  // A Reader over bad JSON keeps this empty object, so find returns nullptr for every key.
  Json object_ = Json::object();
};

constexpr const char* kU32 = "an unsigned 32-bit integer";
constexpr const char* kU64 = "an unsigned 64-bit integer";

}  // namespace

// For key "path" and message "missing field `path`" this gives "invalid args `path` for command
// `<command>`: missing field `path`".
std::string invalid_args_text(std::string_view command, const ArgsFault& fault) {
  std::string text = "invalid args `";
  text += fault.key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += fault.message;
  return text;
}

// Keys are read in the order inputPath, exportDir, phase, overwriteConfirmed, so when several are
// faulty the earliest of these is the one reported.
std::expected<RescueArgs, ArgsFault> read_rescue_args(std::string_view json) {
  const Reader reader(json);
  RescueArgs args;
  auto input = reader.text("inputPath", true);
  if (!input) return std::unexpected(input.error());
  auto export_dir = reader.optional_path("exportDir");
  if (!export_dir) return std::unexpected(export_dir.error());
  auto phase = reader.text("phase");
  if (!phase) return std::unexpected(phase.error());
  const auto confirmed = reader.optional_flag("overwriteConfirmed");
  if (!confirmed) return std::unexpected(confirmed.error());
  return RescueArgs{std::move(*input), std::move(*export_dir), std::move(*phase), *confirmed};
}

std::expected<ThumbnailArgs, ArgsFault> read_thumbnail_args(std::string_view json) {
  const Reader reader(json);
  auto paths = reader.paths("paths");
  if (!paths) return std::unexpected(paths.error());
  // The limit keeps the edge within 32 bits, so the cast below loses nothing.
  const auto edge = reader.whole_number("maxEdge", std::numeric_limits<std::uint32_t>::max(), kU32);
  if (!edge) return std::unexpected(edge.error());
  return ThumbnailArgs{std::move(*paths), static_cast<std::uint32_t>(*edge)};
}

std::expected<RevealArgs, ArgsFault> read_reveal_args(std::string_view json) {
  const Reader reader(json);
  auto path = reader.text("path", true);
  if (!path) return std::unexpected(path.error());
  return RevealArgs{std::move(*path)};
}

std::expected<SnippetArgs, ArgsFault> read_snippet_args(std::string_view json) {
  const Reader reader(json);
  auto path = reader.text("path", true);
  if (!path) return std::unexpected(path.error());
  // Any unsigned 64-bit count is allowed here.
  const auto chars = reader.whole_number("maxChars", std::numeric_limits<std::uint64_t>::max(), kU64);
  if (!chars) return std::unexpected(chars.error());
  return SnippetArgs{std::move(*path), *chars};
}

}  // namespace quillory::shell
