#pragma once
// Pairs a record's values with a table's field definitions.

#include <cstddef>
#include <span>
#include <string_view>

#include "reader/db_table.h"

namespace quillory {

// True when the field indices ascend strictly. A record's values ascend by
// field number too, so one merge walk then matches them without lookups.
bool fields_ascend(std::span<const DbField> fields);

// Calls visit(position, text) for each field definition, in order, for which
// the record holds a value. Values under a number that no field definition
// has are skipped.
template <class Visit>
void for_each_field_value(std::span<const DbField> fields, bool ascending,
                          const RecordValues& values, Visit&& visit) {
  if (!ascending) {
    for (std::size_t pos = 0; pos < fields.size(); ++pos) {
      if (const auto text = values.find(fields[pos].index)) visit(pos, *text);
    }
    return;
  }
  auto it = values.begin();
  const auto end = values.end();
  std::size_t pos = 0;
  while (it != end && pos < fields.size()) {
    const RecordValue value = *it;
    const std::uint32_t wanted = fields[pos].index;
    if (value.field < wanted) {
      ++it;
    } else if (value.field > wanted) {
      ++pos;
    } else {
      visit(pos, value.text);
      ++it;
      ++pos;
    }
  }
}

}  // namespace quillory
