#include "run/export_saving.h"

#include <utility>

#include "run/export_names.h"
#include "run/file_sink.h"
#include "run/fs_platform.h"
#include "run/path_text.h"

namespace quillory::testing_hooks {
// Both are set only by tests, through run/testing/save_hooks.h.
void (*before_export_rename)(const std::filesystem::path& final_path) = nullptr;
std::optional<std::uint64_t> (*export_free_space)(const std::filesystem::path& folder) =
    platform::free_space;
}  // namespace quillory::testing_hooks

namespace quillory {
namespace {

constexpr unsigned kLastNumber = 9999;

// Any directory entry counts as taken, a dangling link included. A name that
// cannot be looked at counts as free: the rename, which never replaces, has
// the last word.
bool is_taken(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::exists(status);
}

// Name number 1 is the target itself, 2 to 9999 the numbered names.
std::filesystem::path candidate(const std::filesystem::path& target, unsigned n) {
  return n == 1 ? target : numbered_name(target, n);
}

// The number of the first free name from `from` on; nothing when all are taken.
std::optional<unsigned> first_free(const std::filesystem::path& target, unsigned from) {
  for (unsigned n = from; n <= kLastNumber; ++n) {
    if (!is_taken(candidate(target, n))) return n;
  }
  return std::nullopt;
}

RunError every_name_taken(const std::filesystem::path& target) {
  std::string text = path_display_text(target);
  text += ": this name and every numbered name up to ";
  text += path_display_text(numbered_name(target, kLastNumber).filename());
  text += " are taken; the export was not saved, so that no file is replaced.";
  return RunError::message(std::move(text));
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Refuses an export that cannot fit, instead of filling the disk with it.
std::optional<RunError> check_room(const std::filesystem::path& target, std::uint64_t size_floor) {
  if (size_floor == 0) return std::nullopt;
  const std::filesystem::path folder = folder_of(target);
  const auto free = testing_hooks::export_free_space(folder);
  if (!free || *free >= size_floor) return std::nullopt;
  std::string text = path_display_text(target);
  text += ": not saved: this export needs at least ";
  text += std::to_string(size_floor);
  text += " bytes, but only ";
  text += std::to_string(*free);
  text += " bytes are free on the disk that holds ";
  text += path_display_text(folder);
  text += '.';
  return RunError::message(std::move(text));
}

// Removes a temporary file after a failure; a folder of that name is not ours.
void discard(const std::filesystem::path& partial) {
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(partial, error))) return;
  std::filesystem::remove(partial, error);
}

// Writes what `produce` makes into a fresh file at `partial`, which is gone
// again after any failure.
std::optional<RunError> write_partial(const std::filesystem::path& partial,
                                      const ExportProducer& produce) {
  auto file = platform::FreshFile::create(partial);
  if (!file) {
    discard(partial);
    return RunError::io(partial, file.error());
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
    return RunError::io(partial, error);
  }
  if (refusal) {
    discard(partial);
    return RunError::message(std::move(*refusal));
  }
  return std::nullopt;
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
    const std::filesystem::path& target, const ExportProducer& produce,
    std::uint64_t size_floor) {
  const std::filesystem::path parent = target.parent_path();
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return std::unexpected(RunError::io(parent, error));
  }
  if (auto refused = check_room(target, size_floor)) return std::unexpected(std::move(*refused));
  std::optional<unsigned> number = first_free(target, 1);
  if (!number) return std::unexpected(every_name_taken(target));
  std::filesystem::path final_path = candidate(target, *number);
  const std::filesystem::path partial = partial_path(final_path);
  if (auto failed = write_partial(partial, produce)) return std::unexpected(std::move(*failed));

  for (;;) {
    if (testing_hooks::before_export_rename != nullptr) {
      testing_hooks::before_export_rename(final_path);
    }
    const std::error_code error = platform::rename_no_replace(partial, final_path);
    if (!error) return final_path;
    if (error != std::errc::file_exists) {
      discard(partial);
      return std::unexpected(RunError::io(std::move(final_path), error));
    }
    // Someone took the name after it was found free: the next one then.
    number = first_free(target, *number + 1);
    if (!number) {
      discard(partial);
      return std::unexpected(every_name_taken(target));
    }
    final_path = candidate(target, *number);
  }
}

std::optional<RunError> replace_file_whole(const std::filesystem::path& path,
                                           std::string_view bytes) {
  const std::filesystem::path partial = partial_path(path);
  const auto whole = [bytes](ByteSink& sink) -> std::optional<std::string> {
    sink.write(bytes);
    return std::nullopt;
  };
  if (auto failed = write_partial(partial, whole)) return failed;
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    discard(partial);
    return RunError::io(path, error);
  }
  return std::nullopt;
}

std::filesystem::path join_export_path(const std::filesystem::path& export_dir,
                                       std::string file_name) {
  return export_dir / std::move(file_name);
}

}  // namespace quillory
