#pragma once
// Whether a run left its input file unchanged: a digest before the run, one
// after it, and the record the page is shown.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::shell {

inline constexpr std::string_view kIntegritySkippedText =
    "Input is a folder \u2014 per-file checks are done by the tool itself.";

struct IntegrityRecord {
  std::string algorithm = "SHA-256";
  std::string before;
  std::string after;
  bool verified = false;
  std::optional<std::string> skipped;  // present only when nothing was compared

  friend bool operator==(const IntegrityRecord&, const IntegrityRecord&) = default;
};

// Before the run: the digest of the input when it is a regular file (links
// followed); nothing for a folder, a missing path or an unreadable file.
std::optional<std::string> integrity_before(const std::filesystem::path& input);

// After the run: the compared record when there is a first digest and the
// input is still a regular file, else the skipped record.
IntegrityRecord integrity_after(const std::filesystem::path& input,
                                std::optional<std::string> before);

}  // namespace quillory::shell
