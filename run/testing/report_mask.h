#pragma once
// The one value of a recovery report that differs between two runs.

#include <cstdint>
#include <optional>
#include <string>

namespace quillory::testing {

inline constexpr std::string_view kSecondsKey = "\"generated_unix_seconds\": ";

// The clock value written into `report`, if the key is there.
inline std::optional<std::uint64_t> generated_seconds(const std::string& report) {
  const auto at = report.find(kSecondsKey);
  if (at == std::string::npos) return std::nullopt;
  std::size_t end = at + kSecondsKey.size();
  std::uint64_t value = 0;
  bool any = false;
  while (end < report.size() && report[end] >= '0' && report[end] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(report[end++] - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

// `report` with the clock value replaced by <seconds>.
inline std::string masked_report(std::string report) {
  const auto at = report.find(kSecondsKey);
  if (at == std::string::npos) return report;
  const std::size_t begin = at + kSecondsKey.size();
  std::size_t end = begin;
  while (end < report.size() && report[end] >= '0' && report[end] <= '9') ++end;
  report.replace(begin, end - begin, "<seconds>");
  return report;
}

}  // namespace quillory::testing
