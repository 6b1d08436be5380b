#pragma once
// Rough output sizes, so that a writer can reserve its buffer once instead of
// growing it by doubling (which briefly holds two copies of a large export).

#include <cstddef>

#include "reader/db_table.h"

namespace quillory {

struct TableVolume {
  std::size_t values = 0;      // stored values in all records
  std::size_t text_bytes = 0;  // bytes of those values
};

// Exact for small tables; for large ones extrapolated from an even sample of
// the records, which is close enough for a reservation.
TableVolume estimate_table_volume(const RecordList& records);

}  // namespace quillory
