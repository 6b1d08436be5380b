#include "run/export_saving.h"

#include <system_error>
#include <utility>

#include "run/export_names.h"
#include "run/file_sink.h"
#include "run/fs_platform.h"
#include "run/path_text.h"
#include "run/private_file.h"

namespace quillory::testing_hooks {
// Both are set only by tests, through run/testing/save_hooks.h. An error
// from the first stands for a failure of the naming itself.
std::error_code (*before_export_rename)(const std::filesystem::path& final_path) = nullptr;
std::optional<std::uint64_t> (*export_free_space)(const std::filesystem::path& folder) =
    platform::free_space;
bool (*export_folder_read_only)(const std::filesystem::path& folder) =
    platform::read_only_file_system;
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

// Refuses an export that cannot fit, instead of filling the disk with it.
std::optional<RunError> check_room(const std::filesystem::path& target, std::uint64_t size_floor) {
  if (size_floor == 0) return std::nullopt;
  const std::filesystem::path folder = folder_of(target);
  const auto free = testing_hooks::export_free_space(folder);
  if (!free || *free >= size_floor) return std::nullopt;
  // A disk that can only be read is said to be so, not to be short of room:
  // more room would not help.
  if (testing_hooks::export_folder_read_only(folder)) {
    return RunError::io(target, std::make_error_code(std::errc::read_only_file_system));
  }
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

// The private file an export at `final_path` is written into; a failure
// names the path the export was to have, since the file has none of its own.
std::expected<FileSink, RunError> private_sink(const std::filesystem::path& final_path) {
  auto file = create_private_file(final_path);
  if (!file) return std::unexpected(RunError::io(final_path, file.error()));
  return FileSink(std::move(*file));
}

// What `produce` made of the sink: nothing when it is whole. What the
// producer throws passes on; the file, never named, leaves nothing then.
std::optional<RunError> fill(FileSink& sink, const std::filesystem::path& final_path,
                             const ExportProducer& produce) {
  std::optional<std::string> refusal = produce(sink);
  if (const std::error_code error = sink.error()) return RunError::io(final_path, error);
  if (refusal) return RunError::message(std::move(*refusal));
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

// A folder whose file system has no way to give a file a name without
// risking whatever another program puts there at the same moment.
RunError unsafe_folder(const std::filesystem::path& final_path) {
  std::string text = path_display_text(final_path);
  text += ": not saved: this folder cannot be saved into safely, because its file system offers "
          "no way to give a file its name without the risk of replacing another file.";
  return RunError::message(std::move(text));
}

RunError naming_failed(std::filesystem::path final_path, const std::error_code& error) {
  if (platform::refused_by_file_system(error)) return unsafe_folder(final_path);
  return RunError::io(std::move(final_path), error);
}

// Puts the written file on the disk, then gives it the free name `number`,
// or the next free one when someone takes that name first.
std::expected<std::filesystem::path, RunError> move_into_place(const std::filesystem::path& target,
                                                               unsigned number, FileSink& sink) {
  std::filesystem::path final_path = candidate(target, number);
  if (const std::error_code error = sink.finish()) {
    return std::unexpected(RunError::io(std::move(final_path), error));
  }
  for (;;) {
    std::error_code error;
    if (testing_hooks::before_export_rename != nullptr) {
      error = testing_hooks::before_export_rename(final_path);
    }
    if (!error) error = sink.file().name_no_replace(final_path);
    if (!error) break;
    if (error != std::errc::file_exists) return std::unexpected(naming_failed(std::move(final_path), error));
    // Someone took the name after it was found free: the next one then.
    const std::optional<unsigned> next = first_free(target, number + 1);
    if (!next) return std::unexpected(every_name_taken(target));
    number = *next;
    final_path = candidate(target, number);
  }
  if (const std::error_code error = sink.settle()) {
    return std::unexpected(RunError::io(std::move(final_path), error));
  }
  return final_path;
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
  const std::filesystem::path final_path = candidate(target, *number);
  auto sink = private_sink(final_path);
  if (!sink) return std::unexpected(std::move(sink.error()));
  if (auto failed = fill(*sink, final_path, produce)) return std::unexpected(std::move(*failed));
  return move_into_place(target, *number, *sink);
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
  // Flushed here, while the other exports are still being made, rather
  // than one after another as they are named; an error waits in the sink.
  if (!made.refusal && !made.failure) made.file->finish();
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
  if (made.failure) std::rethrow_exception(made.failure);
  if (const std::error_code error = made.file->error()) {
    return std::unexpected(RunError::io(candidate(target, *number), error));
  }
  if (made.refusal) return std::unexpected(RunError::message(std::move(*made.refusal)));
  return move_into_place(target, *number, *made.file);
}

std::optional<RunError> replace_file_whole(const std::filesystem::path& path,
                                           std::string_view bytes) {
  auto sink = private_sink(path);
  if (!sink) return std::move(sink.error());
  sink->write(bytes);
  // A report that replaces another is read by no one the old one was kept
  // from, and by everyone it was not.
  if (!sink->error()) {
    if (const std::error_code error = sink->file().take_access_of(path)) {
      return RunError::io(path, error);
    }
  }
  if (const std::error_code error = sink->finish()) return RunError::io(path, error);
  if (const std::error_code error = sink->file().name_replacing(path, spare_name(path))) {
    return naming_failed(path, error);
  }
  if (const std::error_code error = sink->settle()) return RunError::io(path, error);
  return std::nullopt;
}

std::filesystem::path join_export_path(const std::filesystem::path& export_dir,
                                       std::string file_name) {
  return export_dir / std::move(file_name);
}

}  // namespace quillory
