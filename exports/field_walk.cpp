/*
 * Reports whether field indices strictly increase; a list of one field or none counts as
 * ascending.
 */
#include "exports/field_walk.h"

namespace quillory {

bool fields_ascend(std::span<const DbField> fields) {
  for (std::size_t i = 1; i < fields.size(); ++i) {
    if (fields[i - 1].index >= fields[i].index) return false;
  }
  return true;
}

}  // namespace quillory
