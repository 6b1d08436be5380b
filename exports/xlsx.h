#pragma once
// The XLSX workbook: one sheet per non-empty table, in a stored ZIP archive.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "exports/byte_sink.h"
#include "exports/sink_buffer.h"
#include "exports/zip_writer.h"
#include "reader/db_table.h"

namespace quillory {

// Nothing when no table is left to write; the archive bytes otherwise; an
// error text when the archive would pass a limit of the ZIP format.
std::expected<std::optional<std::string>, std::string> write_xlsx(
    std::span<const DbTable* const> tables);

// The same with a lower limit for sizes and offsets than the format's own,
// so that tests can pass it with small tables.
std::expected<std::optional<std::string>, std::string> write_xlsx(
    std::span<const DbTable* const> tables, std::uint64_t max_size_or_offset);

// The same archive streamed to `sink` in pieces of about `chunk` bytes.
// Writes nothing when no table is left (the caller, which saves no workbook
// then, checks that first). True when the sink took every byte, false when
// it failed and the writer stopped; the error text when the archive would
// pass a limit of the ZIP format, in which case the bytes handed over are no
// valid archive and must be thrown away.
std::expected<bool, std::string> stream_xlsx(
    std::span<const DbTable* const> tables, ByteSink& sink,
    std::uint64_t max_size_or_offset = kZipMaxSizeOrOffset, std::size_t chunk = kSinkChunkBytes);

// First 31 characters, with * / : ? [ \ ] replaced by an underscore.
std::string sanitize_sheet_name(std::string_view name);

}  // namespace quillory
