#include "exports/csv.h"

#include <cstdint>
#include <cstring>

#include "exports/byte_scan.h"
#include "exports/field_walk.h"
#include "exports/output_estimate.h"
#include "exports/sink_buffer.h"

namespace quillory {

namespace {

// Lambdas rather than functions, so that the scan inlines them.
constexpr auto forces_quoting = [](std::uint64_t word) {
  using namespace byte_scan;
  return equal_to(word, ',') | equal_to(word, '"') | equal_to(word, '\r') | equal_to(word, '\n');
};

constexpr auto quotation_marks = [](std::uint64_t word) { return byte_scan::equal_to(word, '"'); };

// Writes the field at `dest`, which has room for 2 * size + 2 bytes (every
// character a doubled quotation mark, and the two around them).
char* write_csv_field(char* dest, std::string_view field) {
  const char* const data = field.data();
  const std::size_t size = field.size();
  if (byte_scan::find_first(data, 0, size, forces_quoting) == size) {
    // An empty view may have no storage at all, and memcpy takes no null.
    if (size != 0) std::memcpy(dest, data, size);
    return dest + size;
  }
  *dest++ = '"';
  std::size_t start = 0;
  for (std::size_t quote = byte_scan::find_first(data, 0, size, quotation_marks); quote < size;
       quote = byte_scan::find_first(data, start, size, quotation_marks)) {
    std::memcpy(dest, data + start, quote + 1 - start);
    dest += quote + 1 - start;
    *dest++ = '"';
    start = quote + 1;
  }
  std::memcpy(dest, data + start, size - start);
  dest += size - start;
  *dest++ = '"';
  return dest;
}

// Appends `commas` commas and then the field, in one step.
void append_csv_field(std::string& out, std::size_t commas, std::string_view field) {
  const std::size_t start = out.size();
  out.resize_and_overwrite(start + commas + 2 * field.size() + 2, [&](char* buffer, std::size_t) {
    char* p = buffer + start;
    for (std::size_t i = 0; i < commas; ++i) *p++ = ',';
    return static_cast<std::size_t>(write_csv_field(p, field) - buffer);
  });
}

}  // namespace

void write_csv_row(std::string& out, std::span<const std::string_view> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) append_csv_field(out, i > 0 ? 1 : 0, fields[i]);
  out.append("\r\n");
}

namespace {

// The header row, then one row per record, handed over a chunk at a time.
bool write_table_csv(SinkBuffer& buffer, const DbTable& table) {
  const std::span<const DbField> fields = table.fields;
  const bool ascending = fields_ascend(fields);
  const std::size_t commas_per_row = fields.empty() ? 0 : fields.size() - 1;
  std::string& out = buffer.text();

  for (std::size_t i = 0; i < fields.size(); ++i) append_csv_field(out, i > 0 ? 1 : 0, fields[i].name);
  out.append("\r\n");

  for (const DbRecord record : table.records) {
    // Field p is preceded by p commas; missing values are just the commas.
    std::size_t commas = 0;
    for_each_field_value(fields, ascending, record.values,
                         [&](std::size_t pos, std::string_view text) {
                           append_csv_field(out, pos - commas, text);
                           commas = pos;
                         });
    for (; commas < commas_per_row; ++commas) out.push_back(',');
    out.append("\r\n");
    if (!buffer.flush_if_full()) return false;
  }
  return buffer.flush();
}

}  // namespace

std::string render_table_csv(const DbTable& table) {
  const std::size_t commas_per_row = table.fields.empty() ? 0 : table.fields.size() - 1;
  SinkBuffer buffer;
  const TableVolume volume = estimate_table_volume(table.records);
  buffer.reserve(volume.text_bytes + volume.values * 2 +
                 table.records.size() * (commas_per_row + 2) + 4096);
  write_table_csv(buffer, table);
  return std::move(buffer).take();
}

bool stream_table_csv(const DbTable& table, ByteSink& sink, std::size_t chunk) {
  SinkBuffer buffer(sink, chunk);
  return write_table_csv(buffer, table);
}

}  // namespace quillory
