#pragma once
// Saving one export file without overwriting anything and without ever
// leaving a half-written file under its final name.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exports/byte_sink.h"
#include "run/run_error.h"

namespace quillory {

// Writes `bytes` to `target`, or to the first free "<stem> (N).<ext>" beside
// it when `target` is taken, through a ".<name>.partial" file and a rename.
// Returns the path the bytes were saved under.
std::expected<std::filesystem::path, RunError> save_export_file(
    const std::filesystem::path& target, std::string_view bytes);

// Writes the bytes of an export to a sink. Returns a complete message when
// it refused to finish for a reason of its own (a format limit); a sink that
// failed it just stops at.
using ExportProducer = std::function<std::optional<std::string>(ByteSink&)>;

// The same as save_export_file, with the bytes streamed into the temporary
// file as `produce` makes them. A write failure gives the I/O error with the
// temporary path; a refusal gives its message; either way the temporary
// file is removed and the final name is never touched.
std::expected<std::filesystem::path, RunError> save_export_stream(
    const std::filesystem::path& target, const ExportProducer& produce);

std::filesystem::path join_export_path(const std::filesystem::path& export_dir,
                                       std::string file_name);

}  // namespace quillory
