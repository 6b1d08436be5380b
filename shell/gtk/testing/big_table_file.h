#pragma once
// A database file big enough that a run over it is still going on while a
// test looks at the window.

#include <cstdint>
#include <filesystem>
#include <string>

#include "run/testing/table_files.h"

namespace quillory::shell::gtk::testing {

// `records` records of twelve text fields (about 185 bytes each on disk).
inline void write_big_table_file(const std::filesystem::path& path, std::uint32_t records) {
  fixture::TableFileSpec layout;
  for (std::uint32_t f = 1; f <= 12; ++f) {
    layout.fields.push_back({f, "Column " + std::to_string(f), 1});
  }
  layout.records.reserve(records);
  for (std::uint32_t r = 0; r < records; ++r) {
    fixture::RecordSpec record{0xC000 + r, {}};
    for (std::uint32_t f = 1; f <= 12; ++f) {
      record.values.emplace_back(f, "value " + std::to_string(r * 13 + f));
    }
    layout.records.push_back(std::move(record));
  }
  quillory::testing::write_table_file(path, layout);
}

}  // namespace quillory::shell::gtk::testing
