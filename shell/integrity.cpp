/*
 * Hashes the input with SHA-256 before and after a run and compares the two digests. The first
 * step gives a digest only for a regular file. The second step needs that digest and a file that
 * is still regular, and otherwise returns the skipped record.
 */
#include "shell/integrity.h"

#include "shell/sha256_file.h"

namespace quillory::shell {
namespace {

bool names_regular_file(const std::filesystem::path& path) {
  // A path that cannot be inspected counts as not a regular file, so it is skipped instead of
  // throwing.
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

std::optional<std::string> integrity_before(const std::filesystem::path& input) {
  if (!names_regular_file(input)) return std::nullopt;
  return sha256_file_hex(input);
}

IntegrityRecord integrity_after(const std::filesystem::path& input,
                                std::optional<std::string> before) {
  IntegrityRecord record;
  if (!before || !names_regular_file(input)) {
    record.skipped = std::string(kIntegritySkippedText);
    return record;
  }
  record.before = std::move(*before);
  record.after = sha256_file_hex(input).value_or(std::string());
  // A file that is unreadable after the run gives an empty second digest, and an empty digest
  // never counts as verified.
  record.verified = !record.after.empty() && record.after == record.before;
  return record;
}

}  // namespace quillory::shell
