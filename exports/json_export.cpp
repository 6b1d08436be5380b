/*
 * Builds the JSON export of a list of tables, either whole in memory or handed to a sink in
 * chunks. write_tables_json appends everything into one SinkBuffer text: the outer object, then
 * for each table its name, its counts, its fields array and its records array. Only append_records
 * calls flush_if_full, once per record, so a streamed buffer hands over pieces of about one chunk.
 * render_tables_json first reserves an estimate so that the in-memory text seldom regrows.
 */
#include "exports/json_export.h"

#include <cstdint>
#include <vector>

#include "exports/append_decimal.h"
#include "exports/field_type_word.h"
#include "exports/field_walk.h"
#include "exports/json_escape.h"
#include "exports/output_estimate.h"
#include "exports/sink_buffer.h"

namespace quillory {

namespace {

// Writes two lowercase hex digits per byte, high half first: {0x0A, 0xFF} gives "0aff", and an
// empty vector gives "".
void append_hex(std::string& out, const std::vector<std::uint8_t>& bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  for (const std::uint8_t byte : bytes) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  }
}

// Fields are listed in table order, not sorted by index. An empty list prints "[]" on the same
// line, while a non-empty one closes on its own indented line.
void append_fields(std::string& out, const DbTable& table) {
  out.append("      \"fields\": [");
  bool first = true;
  for (const DbField& field : table.fields) {
    out.append(first ? "\n        {\"index\": " : ",\n        {\"index\": ");
    first = false;
    append_decimal(out, field.index);
    out.append(", \"name\": \"");
    append_json_escaped(out, field.name);
    out.append("\", \"type\": \"");
    out.append(field_type_word(field.kind));
    out.append("\", \"type_record_hex\": \"");
    append_hex(out, field.type_record);
    out.append("\"}");
  }
  if (!table.fields.empty()) out.append("\n      ");
  out.append("],\n");
}

// Pairs follow the order of the field definitions. Values under a number that has no field are
// dropped, and a duplicated field name yields a duplicated key. Returns false at the first failed
// flush, leaving the text unfinished.
bool append_records(SinkBuffer& buffer, const DbTable& table) {
  std::string& out = buffer.text();
  const std::span<const DbField> fields = table.fields;
  // Chooses the merge walk when the indices ascend, otherwise a lookup for each field.
  const bool ascending = fields_ascend(fields);
  // Each key opens its pair: the quotation mark, the escaped name and the
  // text up to the value's opening quotation mark.
  std::vector<std::string> keys;
  // Each field name is escaped once per table here, not once per record.
  keys.reserve(fields.size());
  for (const DbField& field : fields) {
    std::string key = "\"";
    append_json_escaped(key, field.name);
    key.append("\": \"");
    keys.push_back(std::move(key));
  }

  out.append("      \"records\": [");
  bool first_record = true;
  for (const DbRecord record : table.records) {
    out.append(first_record ? "\n        {" : ",\n        {");
    first_record = false;
    bool first_pair = true;
    for_each_field_value(fields, ascending, record.values,
                         [&](std::size_t pos, std::string_view text) {
                           if (!first_pair) out.append(", ");
                           first_pair = false;
                           out.append(keys[pos]);
                           append_json_escaped(out, text);
                           out.push_back('"');
                         });
    out.push_back('}');
    // A record may carry the text past the chunk size before this check is made.
    if (!buffer.flush_if_full()) return false;
  }
  if (!table.records.empty()) out.append("\n      ");
  out.append("]\n");
  return true;
}

// Adds a 4096-byte base, then per table: 96 per field plus the name bytes, the value text, the
// mean name length plus 8 per value, and 12 per record. Example: fields "A" and "B", 3 values
// holding 4 bytes, 2 records: 4096+192+2+4+27+24 = 4345.
std::size_t estimated_size(std::span<const DbTable* const> tables) {
  std::size_t total = 4096;
  for (const DbTable* table : tables) {
    std::size_t name_bytes = 0;
    for (const DbField& field : table->fields) name_bytes += field.name.size();
    // With no fields, nothing is divided by zero, and no pair can be printed anyway.
    const std::size_t per_value =
        table->fields.empty() ? 0 : name_bytes / table->fields.size() + 8;
    const TableVolume volume = estimate_table_volume(table->records);
    total += table->fields.size() * 96 + name_bytes + volume.text_bytes +
             volume.values * per_value + table->records.size() * 12;
  }
  return total;
}

// The whole text, handed over a chunk at a time.
bool write_tables_json(SinkBuffer& buffer, std::span<const DbTable* const> tables) {
  std::string& out = buffer.text();
  out.append("{\n  \"tables\": [\n");
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const DbTable& table = *tables[i];
    out.append("    {\n      \"name\": \"");
    append_json_escaped(out, table.name);
    out.append("\",\n      \"field_count\": ");
    append_decimal(out, table.fields.size());
    out.append(",\n      \"record_count\": ");
    append_decimal(out, table.records.size());
    out.append(",\n");
    append_fields(out, table);
    // Returns at once, so the closing brackets are never written and a sink keeps a truncated
    // text.
    if (!append_records(buffer, table)) return false;
    out.append(i + 1 < tables.size() ? "    },\n" : "    }\n");
  }
  out.append("  ]\n}\n");
  return buffer.flush();
}

}  // namespace

std::string render_tables_json(std::span<const DbTable* const> tables) {
  SinkBuffer buffer;
  buffer.reserve(estimated_size(tables));
  // With no sink, flush_if_full and flush both return true, so the result carries nothing here.
  write_tables_json(buffer, tables);
  return std::move(buffer).take();
}

bool stream_tables_json(std::span<const DbTable* const> tables, ByteSink& sink,
                        std::size_t chunk) {
  SinkBuffer buffer(sink, chunk);
  return write_tables_json(buffer, tables);
}

}  // namespace quillory
