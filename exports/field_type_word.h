#pragma once

#include <string_view>

#include "reader/db_table.h"

namespace quillory {

// The word that the JSON export and the schema listing print for a kind.
constexpr std::string_view field_type_word(FieldKind kind) {
  switch (kind) {
    case kTextKind: return "text";
    case kNumberKind: return "number";
    default: return "unknown";
  }
}

}  // namespace quillory
