#pragma once
// The records of a file, built from the noted record regions.

#include <cstdint>
#include <span>

#include "reader/db_table.h"
#include "reader/payload_source.h"

namespace quillory::reader {

// Per record, in ascending record id: short values under [5, r] with keys 1
// to `max_field` except 252, the last one filed winning; then values in
// pieces under [5, r, f] with f from 1 to `max_field`, pieces joined in
// filing order, replacing a short value of the same field. A record exists
// once a value is stored. Sorts `regions` in place. The bounds (see
// FiledNotes) size the list's storage.
RecordList build_record_list(const PayloadSource& source, std::span<std::uint64_t> regions,
                             std::uint32_t max_field, std::size_t value_bound,
                             std::size_t text_bound);

}  // namespace quillory::reader
