#pragma once
// The part of the product manifest that the shell reads: the two argument
// templates of a run.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::shell {

struct ArgsTemplates {
  std::vector<std::string> preview;
  std::vector<std::string> export_;  // "export" in the document

  friend bool operator==(const ArgsTemplates&, const ArgsTemplates&) = default;
};

struct ManifestArgs {
  ArgsTemplates argsTemplates;

  friend bool operator==(const ManifestArgs&, const ManifestArgs&) = default;
};

// Reads `argsTemplates` out of a manifest document. A missing, repeated or
// mistyped key among those read, malformed JSON and anything but JSON white
// space after the value are faults; every other key is read past. The
// failure text describes the fault.
std::expected<ManifestArgs, std::string> read_manifest_args(std::string_view text);

// The template of `phase` ("preview" or "export") from the built-in manifest,
// parsed anew at every call.
std::expected<std::vector<std::string>, std::string> phase_arguments(std::string_view phase);
// The same over another manifest text.
std::expected<std::vector<std::string>, std::string> phase_arguments(std::string_view phase,
                                                                     std::string_view manifest);

}  // namespace quillory::shell
