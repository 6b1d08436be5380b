/*
 * Renders a RecoveryReport as JSON text by appending to one string. Top-level keys sit at two
 * spaces, each file entry's keys at six, and each table on a single line at eight. Every comma is
 * decided while writing, either from a last flag or from the fixed key order, so nothing is
 * trimmed afterwards. String values go through append_json_escaped and paths through
 * path_display_text before quoting, and absent optional values become null.
 */
#include "run/report_writer.h"

#include "exports/json_escape.h"
#include "run/path_text.h"

namespace quillory {
namespace {

// The value is escaped by append_json_escaped and then wrapped in quotes; the tests show quotes,
// backslashes and control bytes coming out escaped.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  append_json_escaped(out, text);
  out += '"';
}

// The key is copied without escaping, which works only because every key passed in this file is a
// plain literal.
void append_key(std::string& out, std::size_t indent, std::string_view key) {
  out.append(indent, ' ');
  out += '"';
  out += key;
  out += "\": ";
}

// An absent path stays absent, so write_report_field prints null rather than an empty string.
std::optional<std::string> optional_path_text(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  return path_display_text(*path);
}

// The whole table goes on one line; last drops the trailing comma after the final table so the
// array stays valid JSON.
void write_table_line(std::string& out, const TableReport& table, bool last) {
  out.append(8, ' ');
  out += "{\"name\": ";
  append_quoted(out, table.name);
  out += ", \"field_count\": ";
  out += std::to_string(table.field_count);
  out += ", \"record_count\": ";
  out += std::to_string(table.record_count);
  out += ", \"csv_path\": ";
  if (table.csv_path) {
    append_quoted(out, path_display_text(*table.csv_path));
  } else {
    out += "null";
  }
  out += ", \"columns\": ";
  write_json_string_array(out, table.columns);
  out += ", \"sample_rows\": [";
  for (std::size_t i = 0; i < table.sample_rows.size(); ++i) {
    if (i > 0) out += ", ";
    write_json_string_array(out, table.sample_rows[i]);
  }
  out += "]}";
  if (!last) out += ',';
  out += '\n';
}

// An empty list prints "[]" next to its key. Otherwise each table gets its own line, and the
// closing bracket returns to the six-space indent of the key.
void write_tables(std::string& out, const std::vector<TableReport>& tables) {
  if (tables.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  for (std::size_t i = 0; i < tables.size(); ++i) {
    write_table_line(out, tables[i], i + 1 == tables.size());
  }
  out.append(6, ' ');
  out += ']';
}

// Always ends with a comma, so it is used only for keys that have more keys after them (preview
// and source_modified).
void write_flag(std::string& out, std::size_t indent, std::string_view key, bool value) {
  append_key(out, indent, key);
  out += value ? "true" : "false";
  out += ",\n";
}

void write_file_entry(std::string& out, const FileReport& file, bool last) {
  out += "    {\n";
  write_report_line(out, 3, "source_path", path_display_text(file.source_path));
  write_report_line(out, 3, "status", file_status_word(file.status));
  write_report_field(out, "family", file.family, true);
  write_report_field(out, "creator", file.creator, true);
  append_key(out, 6, "tables");
  write_tables(out, file.tables);
  out += ",\n";
  append_key(out, 6, "integrity_notes");
  write_json_string_array(out, file.integrity_notes);
  out += ",\n";
  append_key(out, 6, "limitations");
  write_json_string_array(out, file.limitations);
  out += ",\n";
  write_flag(out, 6, "source_modified", file.source_modified);
  write_report_field(out, "xlsx_path", optional_path_text(file.xlsx_path), true);
  write_report_field(out, "json_path", optional_path_text(file.json_path), true);
  write_report_field(out, "schema_path", optional_path_text(file.schema_path), true);
  // error is the last key of a file entry, and the only place comma is false.
  write_report_field(out, "error", file.error, false);
  out += "    }";
  if (!last) out += ',';
  out += '\n';
}

}  // namespace

// The return after the switch covers a value outside the four named enumerators, which maps to
// "failed".
std::string_view file_status_word(FileStatus status) {
  switch (status) {
    case FileStatus::recovered: return "recovered";
    case FileStatus::failed: return "failed";
    case FileStatus::unsupported: return "unsupported";
    case FileStatus::protected_: return "protected";
  }
  return "failed";
}

void write_report_line(std::string& out, std::size_t level, std::string_view key,
                       std::string_view value) {
  append_key(out, 2 * level, key);
  append_quoted(out, value);
  out += ",\n";
}

void write_report_field(std::string& out, std::string_view key,
                        std::optional<std::string_view> value, bool comma) {
  append_key(out, 6, key);
  if (value) {
    append_quoted(out, *value);
  } else {
    out += "null";
  }
  if (comma) out += ',';
  out += '\n';
}

void write_json_string_array(std::string& out, std::span<const std::string> texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    append_quoted(out, texts[i]);
  }
  out += ']';
}

// Unlike write_tables, the files array always spans several lines, so a run with no files prints
// "[" and "  ]" on separate lines.
std::string render_recovery_report(const RecoveryReport& report) {
  std::string out;
  out += "{\n";
  write_report_line(out, 1, "tool", report.tool);
  write_report_line(out, 1, "version", report.version);
  write_report_line(out, 1, "input", path_display_text(report.input));
  write_report_line(out, 1, "export_dir", path_display_text(report.export_dir));
  append_key(out, 2, "generated_unix_seconds");
  out += std::to_string(report.generated_unix_seconds);
  out += ",\n";
  write_flag(out, 2, "preview", report.preview);
  append_key(out, 2, "files");
  out += "[\n";
  for (std::size_t i = 0; i < report.files.size(); ++i) {
    write_file_entry(out, report.files[i], i + 1 == report.files.size());
  }
  out += "  ]\n}\n";
  return out;
}

}  // namespace quillory
