#include "exports/csv.h"

#include <cstdint>

#include "exports/byte_scan.h"
#include "exports/field_walk.h"
#include "exports/output_estimate.h"

namespace quillory {

namespace {

bool needs_quoting(std::string_view field) {
  using namespace byte_scan;
  return find_first(field.data(), 0, field.size(), [](std::uint64_t word) {
           return equal_to(word, ',') | equal_to(word, '"') | equal_to(word, '\r') |
                  equal_to(word, '\n');
         }) != field.size();
}

void append_csv_field(std::string& out, std::string_view field) {
  if (!needs_quoting(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  std::size_t start = 0;
  for (std::size_t quote = field.find('"'); quote != std::string_view::npos;
       quote = field.find('"', start)) {
    out.append(field.substr(start, quote + 1 - start));
    out.push_back('"');
    start = quote + 1;
  }
  out.append(field.substr(start));
  out.push_back('"');
}

}  // namespace

void write_csv_row(std::string& out, std::span<const std::string_view> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_csv_field(out, fields[i]);
  }
  out.append("\r\n");
}

std::string render_table_csv(const DbTable& table) {
  const std::span<const DbField> fields = table.fields;
  const bool ascending = fields_ascend(fields);
  const std::size_t commas_per_row = fields.empty() ? 0 : fields.size() - 1;

  std::string out;
  const TableVolume volume = estimate_table_volume(table.records);
  out.reserve(volume.text_bytes + volume.values * 2 +
              table.records.size() * (commas_per_row + 2) + 4096);

  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_csv_field(out, fields[i].name);
  }
  out.append("\r\n");

  for (const DbRecord record : table.records) {
    // Field p is preceded by p commas; missing values are just the commas.
    std::size_t commas = 0;
    for_each_field_value(fields, ascending, record.values,
                         [&](std::size_t pos, std::string_view text) {
                           for (; commas < pos; ++commas) out.push_back(',');
                           append_csv_field(out, text);
                         });
    for (; commas < commas_per_row; ++commas) out.push_back(',');
    out.append("\r\n");
  }
  return out;
}

}  // namespace quillory
