#include "reader/field_list.h"

#include <optional>

#include "reader/macroman.h"

namespace quillory::reader {
namespace {
constexpr std::uint8_t kFieldName = 1;
constexpr std::uint8_t kTypeRecord = 2;
}  // namespace

FieldKind kind_of_type_record(std::span<const std::uint8_t> type_record) {
  if (type_record.size() >= 2) return type_record[1];
  if (type_record.size() == 1) return type_record[0];
  return 0;
}

std::vector<DbField> build_field_list(const PayloadSource& source,
                                      std::span<std::uint64_t> definitions) {
  sort_notes(definitions);
  std::vector<DbField> fields;
  std::size_t i = 0;
  while (i < definitions.size()) {
    const std::uint32_t id = note_id(definitions[i]);
    std::optional<std::span<const std::uint8_t>> name;
    std::span<const std::uint8_t> type_record;
    for (; i < definitions.size() && note_id(definitions[i]) == id; ++i) {
      const std::uint64_t place = note_place(definitions[i]);
      for_each_value_from(source.payload_of(place), offset_of(place),
                          [&](std::uint8_t key, std::span<const std::uint8_t> data) {
                            if (key == kFieldName) name = data;
                            if (key == kTypeRecord) type_record = data;
                          });
    }
    if (!name) continue;
    fields.push_back(DbField{decode_macroman(*name),
                             std::vector<std::uint8_t>(type_record.begin(), type_record.end()),
                             pushed_id(id), kind_of_type_record(type_record)});
  }
  return fields;
}

}  // namespace quillory::reader
