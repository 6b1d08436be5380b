#include "run/export_ceilings.h"

#include <algorithm>

namespace quillory {
namespace {

// The widest growth of one text byte in each escaping: a doubled quotation
// mark (CSV), \u00XX for a control character (JSON), &amp; (XML).
constexpr std::uint64_t kCsvGrowth = 2;
constexpr std::uint64_t kJsonGrowth = 6;
constexpr std::uint64_t kXmlGrowth = 5;

// Fixed text around each piece, rounded up well past what the writers put
// there, decimal numbers at their widest (20 digits).
constexpr std::uint64_t kJsonHead = 64;
constexpr std::uint64_t kJsonTable = 256;   // name line, counts, brackets
constexpr std::uint64_t kJsonField = 128;   // {"index": ..., "type_record_hex": ""}
constexpr std::uint64_t kJsonRecord = 16;   // ,\n        {}
constexpr std::uint64_t kJsonValue = 16;    // , "": ""
constexpr std::uint64_t kXlsxHead = 8192;   // the four fixed parts and the end record
constexpr std::uint64_t kXlsxSheet = 4096;  // a sheet's entry, declarations and names
constexpr std::uint64_t kXlsxCell = 128;    // <c r="XFD1048576" t="inlineStr">...</c>
constexpr std::uint64_t kXlsxRow = 64;      // <row r="..."></row>\n
// A number cell holds the shortest positional form of a double, which for
// 1e308 or 5e-324 runs to some 330 characters whatever the stored text.
constexpr std::uint64_t kXlsxNumber = 400;
constexpr std::uint64_t kSchemaHead = 2048;  // title, counts, paragraphs, notes
constexpr std::uint64_t kSchemaTable = 128;
constexpr std::uint64_t kSchemaField = 64;

std::uint64_t names_bytes(const DbTable& table) {
  std::uint64_t total = 0;
  for (const DbField& field : table.fields) total += field.name.size();
  return total;
}

std::uint64_t longest_name(const DbTable& table) {
  std::uint64_t longest = 0;
  for (const DbField& field : table.fields) longest = std::max<std::uint64_t>(longest, field.name.size());
  return longest;
}

}  // namespace

std::uint64_t csv_size_ceiling(const DbTable& table) {
  const std::uint64_t fields = table.fields.size();
  const std::uint64_t rows = static_cast<std::uint64_t>(table.records.size()) + 1;
  // Every field quoted: two quotation marks and each byte doubled.
  const std::uint64_t header = kCsvGrowth * names_bytes(table) + 2 * fields;
  const std::uint64_t values =
      kCsvGrowth * table.records.text_bytes() + 2 * table.records.value_count();
  return rows * (fields + 2) + header + values;
}

std::uint64_t json_size_ceiling(std::span<const DbTable* const> tables) {
  std::uint64_t total = kJsonHead;
  for (const DbTable* table : tables) {
    total += kJsonTable + kJsonGrowth * table->name.size();
    for (const DbField& field : table->fields) {
      total += kJsonField + kJsonGrowth * field.name.size() + 2 * field.type_record.size();
    }
    // Each value is a pair under its field's name; the longest name bounds them all.
    const std::uint64_t per_value = kJsonValue + kJsonGrowth * longest_name(*table);
    total += table->records.size() * kJsonRecord + table->records.value_count() * per_value +
             kJsonGrowth * table->records.text_bytes();
  }
  return total;
}

std::uint64_t xlsx_size_ceiling(std::span<const DbTable* const> tables) {
  std::uint64_t total = kXlsxHead;
  for (const DbTable* table : tables) {
    total += kXlsxSheet + kXmlGrowth * names_bytes(*table) +
             table->fields.size() * kXlsxCell + table->records.size() * kXlsxRow +
             table->records.value_count() * (kXlsxCell + kXlsxNumber) +
             kXmlGrowth * table->records.text_bytes();
  }
  return total;
}

std::uint64_t schema_size_ceiling(std::span<const DbTable* const> tables) {
  std::uint64_t total = kSchemaHead;
  for (const DbTable* table : tables) {
    total += kSchemaTable + table->name.size() + table->fields.size() * kSchemaField +
             names_bytes(*table);
  }
  return total;
}

}  // namespace quillory
