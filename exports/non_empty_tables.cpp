/*
 * Keeps, in their order, the tables that have at least one field or record. The returned pointers
 * point into the input, so that input must outlive them; there is one form for a span of tables
 * and one for a span of pointers.
 */
#include "exports/non_empty_tables.h"

namespace quillory {

namespace {
bool has_content(const DbTable& table) { return !table.fields.empty() || !table.records.empty(); }
}  // namespace

std::vector<const DbTable*> non_empty_tables(std::span<const DbTable> tables) {
  std::vector<const DbTable*> kept;
  for (const DbTable& table : tables) {
    if (has_content(table)) kept.push_back(&table);
  }
  return kept;
}

std::vector<const DbTable*> non_empty_tables(std::span<const DbTable* const> tables) {
  std::vector<const DbTable*> kept;
  for (const DbTable* table : tables) {
    if (has_content(*table)) kept.push_back(table);
  }
  return kept;
}

}  // namespace quillory
