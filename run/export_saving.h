#pragma once
// Saving one export file without replacing anything and without ever
// leaving a half-written file under its final name; and the report, which
// replaces the earlier report at its path the same safe way.

#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "exports/byte_sink.h"
#include "run/file_sink.h"
#include "run/run_error.h"

namespace quillory {

// Writes `bytes` to `target`, or to the first free "<stem> (N).<ext>" beside
// it when `target` is taken. The bytes go into a file private to this save
// (see private_file.h), which then gets its name by a link or rename that
// never replaces: a name taken in the meantime passes the save on to the
// next free one, and when every name up to N = 9999 is taken nothing is
// saved. Nothing but that one new entry is ever made, changed or removed.
// Returns the path the bytes were saved under.
std::expected<std::filesystem::path, RunError> save_export_file(
    const std::filesystem::path& target, std::string_view bytes);

// Writes the bytes of an export to a sink. Returns a complete message when
// it refused to finish for a reason of its own (a format limit); a sink that
// failed it just stops at.
using ExportProducer = std::function<std::optional<std::string>(ByteSink&)>;

// The same as save_export_file, with the bytes streamed into the private
// file as `produce` makes them. A write failure gives the I/O error with the
// path the file was to have; a refusal gives its message; either way the
// private file is gone and no name is touched. `size_floor` is the
// fewest bytes the export can take: when the target's file system has less
// room than that, the save fails before anything is written.
std::expected<std::filesystem::path, RunError> save_export_stream(
    const std::filesystem::path& target, const ExportProducer& produce,
    std::uint64_t size_floor = 0);

// An export made ahead of its turn to be saved: its bytes in a file that has
// no name yet, in the folder it will be saved in, or what stopped them.
struct MadeExport {
  std::unique_ptr<FileSink> file;  // absent when no unnamed file could be made
  std::optional<std::string> refusal;
  std::exception_ptr failure;      // what the producer threw
};

// Runs `produce` into a new unnamed file in `folder` and puts the file on
// the disk. Touches no name there.
MadeExport make_export(const std::filesystem::path& folder, const ExportProducer& produce);

// Saves a made export exactly as save_export_stream would have saved it at
// this point (without the room check, which the caller settled for all its
// exports before making them): the same free name, the same errors, and
// nothing left behind. What the producer threw is thrown here. Where no
// unnamed file could be made, the export is streamed now through `produce`.
std::expected<std::filesystem::path, RunError> save_made_export(
    const std::filesystem::path& target, MadeExport made, const ExportProducer& produce);

// Writes `bytes` to a private file beside `path`, then gives it that name,
// replacing what is there: the path holds either what it held before or all
// of the new bytes. A failure names `path` and leaves no other file.
std::optional<RunError> replace_file_whole(const std::filesystem::path& path,
                                           std::string_view bytes);

std::filesystem::path join_export_path(const std::filesystem::path& export_dir,
                                       std::string file_name);

}  // namespace quillory
