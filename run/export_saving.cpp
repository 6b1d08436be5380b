#include "run/export_saving.h"

#include "run/export_names.h"
#include "run/file_sink.h"
#include "run/fs_platform.h"

namespace quillory {
namespace {

constexpr unsigned kLastNumber = 9999;

// Taken means anything whose metadata can be read, links followed.
bool is_taken(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

std::filesystem::path free_path(const std::filesystem::path& target) {
  if (!is_taken(target)) return target;
  for (unsigned n = 2; n <= kLastNumber; ++n) {
    std::filesystem::path candidate = numbered_name(target, n);
    if (!is_taken(candidate)) return candidate;
  }
  // Every numbered name is taken: the target itself is replaced.
  return target;
}

// Removes a temporary file after a failure; a folder of that name is not ours.
void discard(const std::filesystem::path& partial) {
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(partial, error))) return;
  std::filesystem::remove(partial, error);
}

}  // namespace

std::expected<std::filesystem::path, RunError> save_export_file(
    const std::filesystem::path& target, std::string_view bytes) {
  return save_export_stream(target, [bytes](ByteSink& sink) -> std::optional<std::string> {
    sink.write(bytes);
    return std::nullopt;
  });
}

std::expected<std::filesystem::path, RunError> save_export_stream(
    const std::filesystem::path& target, const ExportProducer& produce) {
  const std::filesystem::path parent = target.parent_path();
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return std::unexpected(RunError::io(parent, error));
  }
  std::filesystem::path final_path = free_path(target);
  const std::filesystem::path partial = partial_path(final_path);
  auto file = platform::FreshFile::create(partial);
  if (!file) {
    discard(partial);
    return std::unexpected(RunError::io(partial, file.error()));
  }
  FileSink sink(std::move(*file));
  std::optional<std::string> refusal;
  try {
    refusal = produce(sink);
  } catch (...) {
    // Running out of memory mid-export ends only the run in the window
    // process, which goes on: the half-written file must not stay behind.
    sink.close();
    discard(partial);
    throw;
  }
  if (const auto error = sink.close()) {
    discard(partial);
    return std::unexpected(RunError::io(partial, error));
  }
  if (refusal) {
    discard(partial);
    return std::unexpected(RunError::message(std::move(*refusal)));
  }
  std::error_code error;
  std::filesystem::rename(partial, final_path, error);
  if (error) {
    discard(partial);
    return std::unexpected(RunError::io(std::move(final_path), error));
  }
  return final_path;
}

std::filesystem::path join_export_path(const std::filesystem::path& export_dir,
                                       std::string file_name) {
  return export_dir / std::move(file_name);
}

}  // namespace quillory
