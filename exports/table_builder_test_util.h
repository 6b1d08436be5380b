/*
 * Builds a DbTable for tests from plain lists: each FieldSpec becomes one field in list order, and
 * each RecordSpec becomes one record whose (field index, text) pairs are added in the order given.
 */
#pragma once
// Test-only: builds a DbTable from plain lists.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "reader/db_table.h"

namespace quillory::testing {

struct FieldSpec {
  std::uint32_t index;
  std::string name;
  FieldKind kind = kTextKind;
  std::vector<std::uint8_t> type_record = {};
};

using RecordSpec = std::vector<std::pair<std::uint32_t, std::string>>;

inline DbTable make_table(std::string name, const std::vector<FieldSpec>& fields,
                          const std::vector<RecordSpec>& records) {
  DbTable table;
  table.name = std::move(name);
  for (const FieldSpec& layout : fields) {
    table.fields.push_back({layout.name, layout.type_record, layout.index, layout.kind});
  }
  // Record ids count from 1 in list order, so the third RecordSpec gets id 3.
  std::uint32_t rid = 1;
  for (const RecordSpec& record : records) {
    table.records.start_record(rid++);
    for (const auto& [field, text] : record) table.records.add_value(field, text);
  }
  return table;
}

}  // namespace quillory::testing
