#pragma once
// One table of a source file as the recovery report shows it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct TableReport {
  std::string name;
  std::vector<std::string> columns;                  // preview runs only
  std::vector<std::vector<std::string>> sample_rows;  // preview runs only
  std::optional<std::filesystem::path> csv_path;     // export runs only
  std::uint64_t field_count = 0;
  std::uint64_t record_count = 0;

  friend bool operator==(const TableReport&, const TableReport&) = default;
};

}  // namespace quillory
