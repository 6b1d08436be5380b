/*
 * Renders a plain-text schema listing: a title, the table count, then for each table its 1-based
 * number, name, field and record counts, and one line per field with index, name and type word. A
 * relationships paragraph chosen by the table count and fixed notes follow. Names are written raw,
 * with no escaping.
 */
#include "exports/schema_txt.h"

#include "exports/append_decimal.h"
#include "exports/field_type_word.h"

namespace quillory {

namespace {

constexpr std::string_view kTitle =
    "Quillory \u2014 recovered database schema\n"
    "====================================\n"
    "\n";

constexpr std::string_view kSeveralTables =
    "  Each table above is listed with its own field schema. This release\n"
    "recovers the tables and their fields/records; the relationship graph\n"
    "(which fields link which tables) is NOT yet decoded and is not\n"
    "claimed here \u2014 treat the tables as independent until you match keys\n"
    "yourself.\n";

constexpr std::string_view kSingleTable =
    "  This file decoded to a single table, so there are no inter-table\n"
    "relationships to express.\n";

constexpr std::string_view kNotes =
    "Notes:\n"
    "- Field types are reported only where positively decoded; 'unknown'\n"
    "means the value was recovered but its stored type was not verified,\n"
    "so it is exported exactly as stored (never reformatted).\n"
    "- Layouts, scripts, calculations, value lists, and container/media\n"
    "fields are database behaviour and are not carried across in this\n"
    "release.\n";

}  // namespace

std::string render_schema_txt(std::span<const DbTable* const> tables) {
  std::string out(kTitle);
  out.append("Tables recovered: ");
  // Counts the list as given; an empty table is counted unless the caller filtered it out first.
  append_decimal(out, tables.size());
  out.append("\n\n");
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const DbTable& table = *tables[i];
    out.append("Table ");
    append_decimal(out, i + 1);
    out.append(": ");
    out.append(table.name);
    out.append("\n  fields: ");
    append_decimal(out, table.fields.size());
    out.append("    records: ");
    append_decimal(out, table.records.size());
    out.append("\n  field schema:\n");
    for (const DbField& field : table.fields) {
      out.append("    [");
      append_decimal(out, field.index);
      out.append("] ");
      out.append(field.name);
      out.append("  (");
      out.append(field_type_word(field.kind));
      out.append(")\n");
    }
    // Gives a table without fields a placeholder line instead of an empty field schema.
    if (table.fields.empty()) out.append("    (no field definitions were recovered for this table)\n");
    out.push_back('\n');
  }
  out.append("Inter-table relationships:\n");
  // Zero tables and one table both take the single-table paragraph; only two or more take the
  // other.
  out.append(tables.size() >= 2 ? kSeveralTables : kSingleTable);
  out.push_back('\n');
  out.append(kNotes);
  return out;
}

}  // namespace quillory
