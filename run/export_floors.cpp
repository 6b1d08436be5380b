#include "run/export_floors.h"

namespace quillory {
namespace {

// `\n        {"index": 0, "name": "", "type": "", "type_record_hex": ""}`
// with the shortest number and empty texts.
constexpr std::uint64_t kJsonFieldBytes = 68;
// `\n        {}`: a record without a value.
constexpr std::uint64_t kJsonRecordBytes = 11;
// `<row r="2"></row>\n`: a row number has at least one digit.
constexpr std::uint64_t kXlsxRowBytes = 18;

}  // namespace

std::uint64_t csv_size_floor(const DbTable& table) {
  const std::uint64_t commas = table.fields.empty() ? 0 : table.fields.size() - 1;
  const std::uint64_t rows = static_cast<std::uint64_t>(table.records.size()) + 1;
  return rows * (commas + 2);
}

std::uint64_t json_size_floor(std::span<const DbTable* const> tables) {
  std::uint64_t total = 0;
  for (const DbTable* table : tables) {
    total += table->fields.size() * kJsonFieldBytes + table->records.size() * kJsonRecordBytes;
  }
  return total;
}

std::uint64_t xlsx_size_floor(std::span<const DbTable* const> tables) {
  std::uint64_t total = 0;
  for (const DbTable* table : tables) total += table->records.size() * kXlsxRowBytes;
  return total;
}

}  // namespace quillory
