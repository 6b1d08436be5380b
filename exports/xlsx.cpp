/*
 * Builds an XLSX workbook as a stored ZIP archive through ZipWriter. Tables that non_empty_tables
 * drops get no sheet; the rest are numbered j = 1, 2, ... in order, and that one number ties
 * together each sheet's part path, content-type override, sheetId and relationship id, so every
 * loop below must count the same way. write_parts adds the four fixed parts, then one worksheet
 * per table. write_xlsx collects the archive in memory and stream_xlsx hands it to a ByteSink;
 * both refuse too many sheets before writing and turn ZipError values into workbook messages.
 */
#include "exports/xlsx.h"

#include <array>
#include <vector>

#include "exports/append_decimal.h"
#include "exports/non_empty_tables.h"
#include "exports/output_estimate.h"
#include "exports/white_space.h"
#include "exports/xlsx_sheet.h"
#include "exports/xml_escape.h"
#include "exports/zip_writer.h"

namespace quillory {

namespace {

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

constexpr std::string_view kContentTypesHead =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>\n";

constexpr std::string_view kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>\n"
    "</Relationships>";

constexpr std::string_view kWorkbookHead =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
    "<sheets>\n";

constexpr std::string_view kWorkbookRelationshipsHead =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n";

// Entries besides the sheets.
constexpr std::size_t kFixedParts = 4;

// j = 2 gives xl/worksheets/sheet2.xml, the path the content-type override names with a leading
// slash and the workbook relationship names relative to xl/.
void append_sheet_part_name(std::string& out, std::size_t j) {
  out.append("xl/worksheets/sheet");
  append_decimal(out, j);
  out.append(".xml");
}

// The sheet name as it stands in the workbook part, escaped for an attribute.
void append_sheet_name(std::string& out, std::string_view table_name, std::size_t j) {
  // Cutting comes before trimming because the cut can leave spaces at the end: "abc", 28 spaces
  // and "def" is cut to "abc" plus 28 spaces, then trimmed to "abc".
  const std::string sanitized = sanitize_sheet_name(table_name);
  const std::string_view trimmed = trim_white_space(sanitized);
  // An empty or all-white name falls back to Sheet plus j, the position among kept tables, such as
  // Sheet3; equal names are left as they are.
  if (trimmed.empty()) {
    out.append("Sheet");
    append_decimal(out, j);
    return;
  }
  const std::string escaped = escape_xml_text(trimmed);
  // Double quotes in escape_xml_text's result still become &quot; here, because the name sits
  // inside a double-quoted attribute.
  for (const char c : escaped) {
    if (c == '"') {
      out.append("&quot;");
    } else {
      out.push_back(c);
    }
  }
}

void write_content_types(ZipWriter& zip, std::size_t sheets) {
  std::string& out = zip.begin_entry("[Content_Types].xml");
  out.append(kDeclaration);
  out.append(kContentTypesHead);
  for (std::size_t j = 1; j <= sheets; ++j) {
    out.append("<Override PartName=\"/xl/worksheets/sheet");
    append_decimal(out, j);
    out.append(
        ".xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/"
        ">\n");
  }
  out.append("</Types>");
  zip.end_entry();
}

void write_package_relationships(ZipWriter& zip) {
  std::string& out = zip.begin_entry("_rels/.rels");
  out.append(kDeclaration);
  out.append(kPackageRelationships);
  zip.end_entry();
}

void write_workbook(ZipWriter& zip, std::span<const DbTable* const> tables) {
  std::string& out = zip.begin_entry("xl/workbook.xml");
  out.append(kDeclaration);
  out.append(kWorkbookHead);
  // sheetId and r:id both take j; rIdj must match the Id that write_workbook_relationships writes
  // for the same j.
  for (std::size_t j = 1; j <= tables.size(); ++j) {
    out.append("<sheet name=\"");
    append_sheet_name(out, tables[j - 1]->name, j);
    out.append("\" sheetId=\"");
    append_decimal(out, j);
    out.append("\" r:id=\"rId");
    append_decimal(out, j);
    out.append("\"/>\n");
  }
  out.append("</sheets>\n</workbook>");
  zip.end_entry();
}

void write_workbook_relationships(ZipWriter& zip, std::size_t sheets) {
  std::string& out = zip.begin_entry("xl/_rels/workbook.xml.rels");
  out.append(kDeclaration);
  out.append(kWorkbookRelationshipsHead);
  for (std::size_t j = 1; j <= sheets; ++j) {
    out.append("<Relationship Id=\"rId");
    append_decimal(out, j);
    out.append(
        "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet");
    append_decimal(out, j);
    out.append(".xml\"/>\n");
  }
  out.append("</Relationships>");
  zip.end_entry();
}

// Room for the whole archive, so that a large sheet does not grow the buffer
// by doubling (which would briefly hold the archive twice).
std::size_t estimated_size(std::span<const DbTable* const> tables) {
  // 4 KiB plus 1 KiB per sheet for the fixed parts, then per table 96 bytes per field, the text
  // bytes, 80 per value and 24 per record: one table with 2 fields, 2 records and 3 values of 10
  // text bytes gives 4096 + 1024 + 192 + 10 + 240 + 48 = 5610. It only reserves; a larger archive
  // still grows the buffer.
  std::size_t total = 4096 + tables.size() * 1024;
  for (const DbTable* table : tables) {
    const TableVolume volume = estimate_table_volume(table->records);
    total += table->fields.size() * 96 + volume.text_bytes + volume.values * 80 +
             table->records.size() * 24;
  }
  return total;
}

std::string workbook_error_text(ZipError error) {
  // Only the two limits are reworded in workbook terms; NameTooLong falls through to
  // zip_error_text's own wording.
  switch (error) {
    case ZipError::TooLarge:
      return "the workbook is too large for a ZIP archive (4 GiB limit)";
    case ZipError::TooManyEntries:
      return "the workbook has too many sheets for a ZIP archive (65,531 sheets limit)";
    case ZipError::NameTooLong:
      break;
  }
  return std::string(zip_error_text(error));
}

// Every part, in archive order; stops after a sheet that passed a limit or
// found the sink failed.
void write_parts(ZipWriter& zip, std::span<const DbTable* const> kept) {
  write_content_types(zip, kept.size());
  write_package_relationships(zip);
  write_workbook(zip, kept);
  write_workbook_relationships(zip, kept.size());
  std::string part_name;
  for (std::size_t j = 1; j <= kept.size(); ++j) {
    part_name.clear();
    append_sheet_part_name(part_name, j);
    // A false return skips the remaining sheets; the callers learn the cause from zip_finish or
    // zip_finish_to_sink and from sink_failed.
    if (!write_sheet_entry(zip, part_name, *kept[j - 1])) break;
  }
}

}  // namespace

// Characters are counted by UTF-8 lead bytes, any byte not of the form 10xxxxxx. The loop stops at
// the lead byte of the 32nd character, so the continuation bytes of the 31st are still copied and
// no character is split: 30 'x', a four-byte character and 'y' keep all four bytes and lose the
// 'y'. The output is never longer than the input, hence the reserve.
std::string sanitize_sheet_name(std::string_view name) {
  constexpr std::size_t kMaxCharacters = 31;
  std::string out;
  out.reserve(name.size());
  std::size_t characters = 0;
  for (const char c : name) {
    const bool starts_character = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (starts_character && ++characters > kMaxCharacters) break;
    switch (c) {
      case '*': case '/': case ':': case '?': case '[': case '\\': case ']':
        out.push_back('_');
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::expected<std::optional<std::string>, std::string> write_xlsx(
    std::span<const DbTable* const> tables) {
  return write_xlsx(tables, kZipMaxSizeOrOffset);
}

std::expected<std::optional<std::string>, std::string> write_xlsx(
    std::span<const DbTable* const> tables, std::uint64_t max_size_or_offset) {
  const std::vector<const DbTable*> kept = non_empty_tables(tables);
  // No kept table is success with an empty optional, not an error.
  if (kept.empty()) return std::optional<std::string>();
  // The sheet count is known before anything is written, so this limit is refused up front.
  if (kept.size() > kZipMaxEntries - kFixedParts) {
    return std::unexpected(workbook_error_text(ZipError::TooManyEntries));
  }
  ZipWriter zip(max_size_or_offset);
  zip.reserve(estimated_size(kept));
  write_parts(zip, kept);
  std::expected<std::string, ZipError> archive = zip_finish(std::move(zip));
  if (!archive) return std::unexpected(workbook_error_text(archive.error()));
  return std::optional<std::string>(std::move(*archive));
}

std::expected<bool, std::string> stream_xlsx(std::span<const DbTable* const> tables,
                                             ByteSink& sink, std::uint64_t max_size_or_offset,
                                             std::size_t chunk) {
  const std::vector<const DbTable*> kept = non_empty_tables(tables);
  if (kept.empty()) return true;
  if (kept.size() > kZipMaxEntries - kFixedParts) {
    return std::unexpected(workbook_error_text(ZipError::TooManyEntries));
  }
  ZipWriter zip(sink, max_size_or_offset, chunk);
  write_parts(zip, kept);
  if (const auto error = zip_finish_to_sink(zip)) {
    return std::unexpected(workbook_error_text(*error));
  }
  // A ZIP limit error is reported first; otherwise false tells that the sink failed and the writer
  // stopped early.
  return !zip.sink_failed();
}

}  // namespace quillory
