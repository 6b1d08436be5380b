/*
 * Counts the values and value bytes of a record list, sampling evenly once it exceeds 4096
 * records.
 */
#include "exports/output_estimate.h"

namespace quillory {

namespace {
constexpr std::size_t kSampledRecords = 4096;
}

TableVolume estimate_table_volume(const RecordList& records) {
  const std::size_t count = records.size();
  // Example: 10000 records give stride 2, so 5000 records are sampled (0, 2, ..., 9998).
  const std::size_t stride = count <= kSampledRecords ? 1 : count / kSampledRecords;
  TableVolume sample;
  std::size_t sampled = 0;
  for (std::size_t i = 0; i < count; i += stride) {
    const DbRecord record = records[i];
    sample.values += record.values.size();
    for (const RecordValue value : record.values) sample.text_bytes += value.text.size();
    ++sampled;
  }
  // Visiting every record, or none, gives exact counts with no scaling.
  if (sampled == 0 || stride == 1) return sample;
  // Scale up, with an eighth of headroom for an uneven table.
  const double scale = static_cast<double>(count) / static_cast<double>(sampled) * 1.125;
  // For 10000 records and 5000 sampled, the scale is 10000/5000 × 1.125 = 2.25.
  return {static_cast<std::size_t>(static_cast<double>(sample.values) * scale),
          static_cast<std::size_t>(static_cast<double>(sample.text_bytes) * scale)};
}

}  // namespace quillory
