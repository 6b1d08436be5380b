/*
 * Builds the table's field list from the definition table. Each named definition gives one DbField
 * whose name and type record are fetched from the payload source, and whose kind comes from the
 * type record.
 */
#include "reader/field_list.h"

#include "reader/macroman.h"
#include "reader/value_notes.h"

namespace quillory::reader {

FieldKind kind_of_type_record(std::span<const std::uint8_t> type_record) {
  // Example: a type record {07, 02} gives kind 2, {07} gives 7, and an empty record gives 0.
  if (type_record.size() >= 2) return type_record[1];
  if (type_record.size() == 1) return type_record[0];
  return 0;
}

std::vector<DbField> build_field_list(const PayloadSource& source,
                                      const DefinitionTable& definitions) {
  std::vector<DbField> fields;
  std::size_t count = 0;
  // A first pass counts the entries so the vector is reserved once; both passes must visit the
  // same entries.
  definitions.for_each_named([&](std::uint32_t, const DefinitionTable::Entry&) { ++count; });
  fields.reserve(count);
  definitions.for_each_named([&](std::uint32_t dense_field, const DefinitionTable::Entry& entry) {
    // Entries refer to values one above their payload index, with 0 meaning none; a missing type
    // gives an empty record and kind 0.
    const auto name = source.value_at(entry.name - 1);
    const auto type_record =
        entry.type != 0 ? source.value_at(entry.type - 1) : std::span<const std::uint8_t>();
    fields.push_back(DbField{decode_macroman(name),
                             std::vector<std::uint8_t>(type_record.begin(), type_record.end()),
                             pushed_id(dense_field), kind_of_type_record(type_record)});
  });
  return fields;
}

}  // namespace quillory::reader
