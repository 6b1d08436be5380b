#pragma once
// Shared by the reader's tests: files made of payloads, and the outcome's table.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "reader/fp_reader.h"
#include "tools/fixture_builder.h"

namespace quillory::test {

// A file whose chain runs through the given payloads in order (blocks 3, 4, ...).
inline std::vector<std::uint8_t> file_of(std::initializer_list<fixture::PayloadBuilder> payloads) {
  fixture::FileBuilder builder;
  for (const auto& payload : payloads) builder.append(fixture::Block(payload));
  return builder.build();
}

// The one table of a ParsedFile; fails the test for any other outcome.
inline DbTable table_of(const ParseOutcome& outcome) {
  const auto* parsed = std::get_if<ParsedFile>(&outcome);
  if (parsed == nullptr || parsed->tables.size() != 1) {
    ADD_FAILURE() << "expected a ParsedFile with one table";
    return {};
  }
  return parsed->tables.front();
}

inline bool is_nothing_readable(const ParseOutcome& outcome) {
  const auto* rejection = std::get_if<ParseRejection>(&outcome);
  return rejection != nullptr && std::holds_alternative<NothingReadable>(*rejection);
}

// A record's values as (field, text) pairs, for comparisons.
inline std::vector<std::pair<std::uint32_t, std::string>> values_of(const DbRecord& record) {
  std::vector<std::pair<std::uint32_t, std::string>> values;
  for (const RecordValue value : record.values) values.emplace_back(value.field, value.text);
  return values;
}

// A definition of field `f` with the given name (key 1) and type record (key 2).
inline fixture::PayloadBuilder definition(std::uint32_t f, std::string_view name,
                                          std::string_view type = std::string_view("\0\1", 2)) {
  fixture::PayloadBuilder p;
  p.push(3).push(5).push(f).value(1, name).value(2, type);
  return p;
}

}  // namespace quillory::test
