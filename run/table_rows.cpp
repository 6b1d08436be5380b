/*
 * Turns recovered tables into report rows. The name row and each record's values follow the
 * table's field order, and sample rows are the leading records up to a count.
 * preview_table_reports combines these with field and record counts into one report per table,
 * leaving csv_path empty. unknown_kind_field_names separately lists fields that are neither text
 * nor number kind.
 */
#include "run/table_rows.h"

#include <algorithm>

namespace quillory {

std::vector<std::string> unknown_kind_field_names(std::span<const DbField> fields) {
  std::vector<std::string> names;
  for (const DbField& field : fields) {
    if (field.kind != kTextKind && field.kind != kNumberKind) names.push_back(field.name);
  }
  return names;
}

std::vector<std::string> field_name_row(std::span<const DbField> fields) {
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const DbField& field : fields) names.push_back(field.name);
  return names;
}

std::vector<std::string> record_row_values(std::span<const DbField> fields,
                                           const DbRecord& record) {
  std::vector<std::string> row;
  row.reserve(fields.size());
  for (const DbField& field : fields) {
    // Values are matched by field index, not by position. A value under an index that no field has
    // is dropped, and a field with no value gets an empty text.
    row.emplace_back(record.values.find(field.index).value_or(std::string_view{}));
  }
  return row;
}

std::vector<std::vector<std::string>> take_sample_rows(const DbTable& table,
                                                       std::uint64_t count) {
  // The clamp is done in 64 bits before narrowing. A count of 18446744073709551615 with 4 records
  // gives 4, and the cast never sees more than the record count.
  const std::size_t n = static_cast<std::size_t>(
      std::min<std::uint64_t>(count, table.records.size()));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(n);
  for (std::size_t i = 0; i < n; ++i) rows.push_back(record_row_values(table.fields, table.records[i]));
  return rows;
}

std::vector<TableReport> preview_table_reports(std::span<const DbTable> tables,
                                               std::uint64_t count) {
  std::vector<TableReport> reports;
  reports.reserve(tables.size());
  for (const DbTable& table : tables) {
    TableReport report;
    report.name = table.name;
    report.columns = field_name_row(table.fields);
    report.sample_rows = take_sample_rows(table, count);
    // The counts cover the whole table, not the sample: a 7-record table with a count of 5 reports
    // 7 records.
    report.field_count = table.fields.size();
    report.record_count = table.records.size();
    reports.push_back(std::move(report));
  }
  return reports;
}

}  // namespace quillory
