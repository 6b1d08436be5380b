/*
 * Builds the sentences of the recovery report from counts, names and paths. The two static
 * helpers, counts and around, do all the string assembly, and each public function only supplies
 * the words around the values. Notes end with a full stop, while the messages about rejected files
 * end without one.
 */
#include "run/report_texts.h"

namespace quillory::texts {
namespace {

// Joins the verb, the three counts and the tail into one sentence. For example, counts("Read", 2,
// 5, 10, " out of your file.") gives "Read 2 table(s), 5 field definition(s), and 10 record(s) out
// of your file." The tail carries the closing punctuation.
std::string counts(std::string_view verb, std::uint64_t tables, std::uint64_t fields,
                   std::uint64_t records, std::string_view tail) {
  std::string text(verb);
  text += ' ';
  text += std::to_string(tables);
  text += " table(s), ";
  text += std::to_string(fields);
  text += " field definition(s), and ";
  text += std::to_string(records);
  text += " record(s)";
  text += tail;
  return text;
}

// Plain concatenation with no quoting or escaping, so any quotes around the value must be part of
// before and after.
std::string around(std::string_view before, std::string_view value, std::string_view after) {
  std::string text(before);
  text += value;
  text += after;
  return text;
}

}  // namespace

std::string family_note(std::string_view family_text) {
  return around("Genuine FileMaker container detected: ", family_text, " family.");
}

std::string preview_count_note(std::uint64_t tables, std::uint64_t fields, std::uint64_t records) {
  return counts("Read", tables, fields, records, " out of your file.");
}

std::string export_count_note(std::uint64_t tables, std::uint64_t fields, std::uint64_t records) {
  return counts("Recovered", tables, fields, records, ".");
}

std::string creator_note(std::string_view creator) {
  return around("File reports it was created by \"", creator, "\".");
}

// Names are joined with ", " in the order given; with an empty list the colon is followed directly
// by the full stop.
std::string unknown_type_note(std::span<const std::string> field_names) {
  std::string text = "Field type(s) recovered by name but with an unrecognised type code: ";
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    if (i > 0) text += ", ";
    text += field_names[i];
  }
  text += '.';
  return text;
}

std::string workbook_not_written_note(std::string_view reason) {
  return around("No Excel workbook (.xlsx) was written: ", reason,
                ". The CSV and JSON files hold every record.");
}

// Starts in lowercase and has no full stop, so it reads correctly when placed as the reason inside
// workbook_not_written_note.
std::string too_many_columns_reason(std::string_view table_name, std::uint64_t fields) {
  std::string text = around("the table \"", table_name, "\" has ");
  text += std::to_string(fields);
  text += " fields, more than the 16,384 columns (A to XFD) of a worksheet";
  return text;
}

std::string too_many_rows_reason(std::string_view table_name, std::uint64_t records) {
  std::string text = around("the table \"", table_name, "\" has ");
  text += std::to_string(records);
  text += " records, more than the 1,048,575 rows below the header row of a worksheet";
  return text;
}

std::string preview_limitation(std::uint64_t shown, std::uint64_t total) {
  std::string text = "This is a preview: ";
  text += std::to_string(shown);
  text += " of your ";
  text += std::to_string(total);
  text +=
      " record(s) are shown here, and nothing has been saved to your computer. Running the full "
      "recovery writes every record to CSV, Excel (.xlsx) and JSON, with a SCHEMA.txt of the "
      "layout and a recovery report.";
  return text;
}

// The path is used exactly as given and opens the text, which has no full stop.
std::string not_filemaker_message(std::string_view path) {
  return around("", path, " is not a FileMaker .fp3/.fp5/.fp7/.fmp12 file");
}

std::string too_short_message(std::string_view path) {
  return around("", path, " is too short to be a FileMaker database");
}

std::string no_signature_message(std::string_view path) {
  return around("", path, " does not carry the FileMaker signature");
}

}  // namespace quillory::texts
