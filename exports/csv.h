#pragma once
// CSV rows: comma-separated, CR LF line ends, quoting only where needed.

#include <span>
#include <string>
#include <string_view>

#include "exports/byte_sink.h"
#include "exports/sink_buffer.h"
#include "reader/db_table.h"

namespace quillory {

// Appends one row (fields joined by commas, CR LF at the end) to `out`.
void write_csv_row(std::string& out, std::span<const std::string_view> fields);

// A whole table: the header row of field names, then one row per record.
std::string render_table_csv(const DbTable& table);

// The same bytes handed to `sink` in pieces of about `chunk` bytes. False
// when the sink failed; the writer stopped there.
bool stream_table_csv(const DbTable& table, ByteSink& sink, std::size_t chunk = kSinkChunkBytes);

}  // namespace quillory
