#pragma once
// The arguments of the four page commands, read out of the call's JSON
// object in a fixed order before a command runs. Paths come out as the
// bytes the page's strings stand for (page_path_text.h).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/run_rescue.h"

namespace quillory::shell {

struct ThumbnailArgs {
  std::vector<std::string> paths;
  std::uint32_t maxEdge = 0;
};

struct RevealArgs {
  std::string path;
};

struct SnippetArgs {
  std::string path;
  std::uint64_t maxChars = 0;
};

// The first argument that could not be read, and why: "missing field
// `path`", "invalid type: number, expected a string", "invalid value: -1,
// expected an unsigned 32-bit integer".
struct ArgsFault {
  std::string key;
  std::string message;

  friend bool operator==(const ArgsFault&, const ArgsFault&) = default;
};

// "invalid args `{key}` for command `{command}`: {message}"
std::string invalid_args_text(std::string_view command, const ArgsFault& fault);

// Keys in the order given; null for an optional key counts as absent. Text
// that is not a JSON object carries no keys.
std::expected<RescueArgs, ArgsFault> read_rescue_args(std::string_view json);        // inputPath, exportDir, phase, overwriteConfirmed
std::expected<ThumbnailArgs, ArgsFault> read_thumbnail_args(std::string_view json);  // paths, maxEdge
std::expected<RevealArgs, ArgsFault> read_reveal_args(std::string_view json);        // path
std::expected<SnippetArgs, ArgsFault> read_snippet_args(std::string_view json);      // path, maxChars

}  // namespace quillory::shell
