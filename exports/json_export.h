#pragma once

#include <span>
#include <string>

#include "exports/byte_sink.h"
#include "exports/sink_buffer.h"
#include "reader/db_table.h"

namespace quillory {

// The structured JSON export of one file's tables.
std::string render_tables_json(std::span<const DbTable* const> tables);

// The same text handed to `sink` in pieces of about `chunk` bytes. False
// when the sink failed; the writer stopped there.
bool stream_tables_json(std::span<const DbTable* const> tables, ByteSink& sink,
                        std::size_t chunk = kSinkChunkBytes);

}  // namespace quillory
