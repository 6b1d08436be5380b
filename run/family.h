#pragma once
// The two file families and the texts the report names them by.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillory {

enum class FamilyCode : std::uint8_t { older = 0, newer = 1, none = 2 };

inline constexpr std::string_view kOlderFamilyText = "fp3/fp5 (FileMaker Pro 3-6 family)";
inline constexpr std::string_view kNewerFamilyText = "fp7/fmp12 (FileMaker 7+ family)";

// Nothing for `none`.
constexpr std::optional<std::string_view> family_text(FamilyCode family) {
  switch (family) {
    case FamilyCode::older: return kOlderFamilyText;
    case FamilyCode::newer: return kNewerFamilyText;
    case FamilyCode::none: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quillory
