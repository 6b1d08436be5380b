#pragma once
// The export paths a recovery report names, read from its text.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quillory::testing {

// Each export path of `report` with its key, key by key.
inline std::vector<std::pair<std::string, std::filesystem::path>> reported_paths(
    const std::string& report) {
  std::vector<std::pair<std::string, std::filesystem::path>> paths;
  for (const std::string key : {"csv_path", "xlsx_path", "json_path", "schema_path"}) {
    const std::string opening = "\"" + key + "\": \"";
    for (std::size_t at = report.find(opening); at != std::string::npos;
         at = report.find(opening, at + 1)) {
      const std::size_t begin = at + opening.size();
      paths.emplace_back(key,
                         std::filesystem::path(report.substr(begin, report.find('"', begin) - begin)));
    }
  }
  return paths;
}

}  // namespace quillory::testing
