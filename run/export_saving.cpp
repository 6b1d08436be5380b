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

// The parent folder, as the first step of every save.
std::optional<RunError> make_parent(const std::filesystem::path& target) {
  const std::filesystem::path parent = target.parent_path();
  if (parent.empty()) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return RunError::io(parent, error);
  return std::nullopt;
}

// Renames the written `partial` onto the free name `number`, or the next
// free one when someone takes that name first.
std::expected<std::filesystem::path, RunError> move_into_place(
    const std::filesystem::path& target, unsigned number, const std::filesystem::path& partial) {
  std::filesystem::path final_path = candidate(target, number);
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
    const std::optional<unsigned> next = first_free(target, number + 1);
    if (!next) {
      discard(partial);
      return std::unexpected(every_name_taken(target));
    }
    number = *next;
    final_path = candidate(target, number);
  }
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
  if (auto failed = make_parent(target)) return std::unexpected(std::move(*failed));
  if (auto refused = check_room(target, size_floor)) return std::unexpected(std::move(*refused));
  const std::optional<unsigned> number = first_free(target, 1);
  if (!number) return std::unexpected(every_name_taken(target));
  const std::filesystem::path partial = partial_path(candidate(target, *number));
  if (auto failed = write_partial(partial, produce)) return std::unexpected(std::move(*failed));
  return move_into_place(target, *number, partial);
}

MadeExport make_export(const std::filesystem::path& folder, const ExportProducer& produce) {
  MadeExport made;
  auto file = platform::FreshFile::create_unnamed(folder);
  if (!file) return made;
  made.file = std::make_unique<FileSink>(std::move(*file));
  try {
    made.refusal = produce(*made.file);
  } catch (...) {
    made.failure = std::current_exception();
  }
  return made;
}

// The steps of save_export_stream in its order, with the bytes already
// written: each failure leaves what the same failure leaves there.
std::expected<std::filesystem::path, RunError> save_made_export(
    const std::filesystem::path& target, MadeExport made, const ExportProducer& produce) {
  if (!made.file) {
    if (made.failure) std::rethrow_exception(made.failure);
    return save_export_stream(target, produce);
  }
  if (auto failed = make_parent(target)) return std::unexpected(std::move(*failed));
  const std::optional<unsigned> number = first_free(target, 1);
  if (!number) return std::unexpected(every_name_taken(target));
  const std::filesystem::path partial = partial_path(candidate(target, *number));
  // Making the file at its temporary name comes first there, so its errors
  // win over those of the writing.
  if (const std::error_code error = made.file->file().name_as_fresh(partial)) {
    discard(partial);
    return std::unexpected(RunError::io(partial, error));
  }
  if (made.failure) {
    made.file->close();
    discard(partial);
    std::rethrow_exception(made.failure);
  }
  if (const std::error_code error = made.file->close()) {
    discard(partial);
    return std::unexpected(RunError::io(partial, error));
  }
  if (made.refusal) {
    discard(partial);
    return std::unexpected(RunError::message(std::move(*made.refusal)));
  }
  return move_into_place(target, *number, partial);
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
