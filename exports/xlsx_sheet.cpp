/*
 * Writes one worksheet straight into the entry buffer of a ZipWriter: a first row of inline-string
 * cells holding the field names, then one row per record from row 2. A non-empty value in a
 * kNumberKind field becomes a number cell when append_cell_number accepts it and an inline-string
 * cell otherwise; empty values get no cell. CellOpenings makes each column's cell opening once,
 * and after each 64 KiB of row XML the writer calls checkpoint, whose failure ends the entry
 * early.
 */
#include "exports/xlsx_sheet.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "exports/decimal_number.h"
#include "exports/field_walk.h"
#include "exports/xml_escape.h"

namespace quillory {

namespace {

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
    "<sheetData>\n";
constexpr std::string_view kTail = "</sheetData>\n</worksheet>";
constexpr std::string_view kInlineOpen = "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
constexpr std::string_view kInlineClose = "</t></is></c>";
constexpr std::string_view kNumberOpen = "\"><v>";
constexpr std::string_view kNumberClose = "</v></c>";

// How much sheet XML to write before folding it into the CRC: small enough to
// still be in cache, large enough to keep the calls rare.
constexpr std::size_t kCheckpointBytes = 64 * 1024;

// The opening of each column's cells, "<c r=\"" and its letters, computed
// once per table and kept in one pool.
class CellOpenings {
 public:
  // pool_ holds all openings back to back and ends_[p] is where column p (from 0) ends, so two
  // columns give <c r="A<c r="B with ends_ {7, 14}.
  explicit CellOpenings(std::size_t columns) {
    ends_.reserve(columns);
    for (std::size_t p = 1; p <= columns; ++p) {
      pool_.append("<c r=\"");
      pool_.append(column_letters(p));
      ends_.push_back(pool_.size());
    }
  }
  std::string_view operator[](std::size_t column) const {
    const std::size_t begin = column == 0 ? 0 : ends_[column - 1];
    return std::string_view(pool_).substr(begin, ends_[column] - begin);
  }

 private:
  std::string pool_;
  std::vector<std::size_t> ends_;
};

char* put(char* dest, std::string_view text) {
  std::memcpy(dest, text.data(), text.size());
  return dest + text.size();
}

// One inline-string cell, written in place: the cells are most of a sheet.
void append_inline_cell(std::string& out, std::string_view opening, std::string_view row,
                        std::string_view text) {
  const std::size_t start = out.size();
  // room is an upper bound that allows kXmlTextGrowth bytes per text byte for escaping; the length
  // returned from the lambda shrinks the string to what was actually written.
  const std::size_t room = opening.size() + row.size() + kInlineOpen.size() +
                           kXmlTextGrowth * text.size() + kInlineClose.size();
  out.resize_and_overwrite(start + room, [&](char* buffer, std::size_t) {
    char* p = put(buffer + start, opening);
    p = put(p, row);
    p = put(p, kInlineOpen);
    p = write_xml_text(p, text);
    p = put(p, kInlineClose);
    return static_cast<std::size_t>(p - buffer);
  });
}

}  // namespace

// Bijective base 26: the decrement before each digit makes 26 give Z rather than BA. For 27: 26
// gives A and leaves 1, then 0 gives A, so AA. Fourteen letters already pass any 64-bit value, so
// 16 is room enough; 0 gives an empty string.
std::string column_letters(std::size_t position) {
  char letters[16];
  std::size_t start = sizeof letters;
  while (position > 0) {
    --position;
    letters[--start] = static_cast<char>('A' + position % 26);
    position /= 26;
  }
  return std::string(letters + start, sizeof letters - start);
}

bool write_sheet_entry(ZipWriter& zip, std::string_view entry_name, const DbTable& table) {
  std::string& out = zip.begin_entry(entry_name);
  const std::span<const DbField> fields = table.fields;
  const CellOpenings openings(fields.size());
  const bool ascending = fields_ascend(fields);

  out.append(kHead);
  out.append("<row r=\"1\">");
  for (std::size_t p = 0; p < fields.size(); ++p) {
    append_inline_cell(out, openings[p], "1", fields[p].name);
  }
  out.append("</row>\n");

  // The header rows count toward the first checkpoint.
  std::size_t since_checkpoint = out.size();
  std::uint64_t row_number = 2;
  for (const DbRecord record : table.records) {
    char row_digits[24];
    // 24 chars hold any 64-bit row number, which has at most 20 digits.
    const auto row_end = std::to_chars(row_digits, row_digits + sizeof row_digits, row_number++).ptr;
    const std::string_view row(row_digits, static_cast<std::size_t>(row_end - row_digits));
    const std::size_t row_start = out.size();

    out.append("<row r=\"");
    out.append(row);
    out.append("\">");
    for_each_field_value(fields, ascending, record.values,
                         [&](std::size_t pos, std::string_view text) {
                           if (text.empty()) return;
                           if (fields[pos].kind == kNumberKind) {
                             const std::size_t start = out.size();
                             out.append(openings[pos]);
                             out.append(row);
                             out.append(kNumberOpen);
                             if (append_cell_number(out, text)) {
                               out.append(kNumberClose);
                               return;
                             }
                             out.resize(start);  // not a finite number: a text cell
                           }
                           append_inline_cell(out, openings[pos], row, text);
                         });
    out.append("</row>\n");

    since_checkpoint += out.size() - row_start;
    if (since_checkpoint >= kCheckpointBytes) {
      since_checkpoint = 0;
      // On a failed checkpoint the entry is left open and false tells write_parts to stop.
      if (!zip.checkpoint()) return false;
    }
  }
  out.append(kTail);
  zip.end_entry();
  // True only when no limit was passed and the sink took everything so far.
  return !zip.error().has_value() && !zip.sink_failed();
}

}  // namespace quillory
