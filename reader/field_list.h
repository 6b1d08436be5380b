#pragma once
// The field definitions of a file.

#include <cstdint>
#include <span>
#include <vector>

#include "reader/db_table.h"
#include "reader/definition_table.h"
#include "reader/payload_source.h"

namespace quillory::reader {

// One DbField per definition path [3, 5, f] that holds a name (key 1), in
// ascending f, with its latest name and type record (key 2).
std::vector<DbField> build_field_list(const PayloadSource& source,
                                      const DefinitionTable& definitions);

// The kind byte of a type record: its second byte, or its only one, or 0.
FieldKind kind_of_type_record(std::span<const std::uint8_t> type_record);

}  // namespace quillory::reader
