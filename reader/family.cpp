#include "reader/family.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "reader/fp_reader.h"

namespace quillory {
namespace reader {
namespace {

constexpr std::array<std::uint8_t, kSignatureSize> kSignature = {
    0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x02, 0xC0};
constexpr std::array<std::uint8_t, 5> kNewerFamilyMarker = {'H', 'B', 'A', 'M', '7'};

using PathChar = std::filesystem::path::value_type;
using PathText = std::filesystem::path::string_type;

// Compares with ASCII letters folded to lower case and nothing else folded;
// works on the native path characters of any platform.
bool equals_folded(std::basic_string_view<PathChar> text, std::string_view lower) {
  return std::ranges::equal(text, lower, [](PathChar c, char l) {
    const PathChar folded = c >= PathChar('A') && c <= PathChar('Z') ? PathChar(c - 'A' + 'a') : c;
    return folded == PathChar(static_cast<unsigned char>(l));
  });
}

}  // namespace

bool has_filemaker_signature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kSignature.size() &&
         std::ranges::equal(bytes.first(kSignature.size()), kSignature);
}

bool has_newer_family_marker(std::span<const std::uint8_t> bytes) {
  const std::size_t end = kSignature.size() + kNewerFamilyMarker.size();
  return bytes.size() >= end &&
         std::ranges::equal(bytes.subspan(kSignature.size(), kNewerFamilyMarker.size()),
                            kNewerFamilyMarker);
}

}  // namespace reader

bool is_filemaker_extension(const std::filesystem::path& path) {
  using reader::PathChar;
  using reader::PathText;
  // The file name is the last real component: trailing separators and "."
  // components do not count, and ".." names no file.
  const PathText dot(1, PathChar('.'));
  const PathText dot_dot(2, PathChar('.'));
  PathText name;
  for (const auto& part : path.relative_path()) {
    if (!part.native().empty() && part.native() != dot) name = part.native();
  }
  if (name.empty() || name == dot_dot) return false;
  const std::size_t point = name.rfind(PathChar('.'));
  if (point == PathText::npos || point == 0) return false;
  // Characters outside ASCII never match, so an extension that is not valid
  // Unicode is refused as well.
  const auto extension = std::basic_string_view<PathChar>(name).substr(point + 1);
  if (extension.size() == 3) {
    return reader::equals_folded(extension, "fp3") || reader::equals_folded(extension, "fp5") ||
           reader::equals_folded(extension, "fp7");
  }
  return extension.size() == 5 && reader::equals_folded(extension, "fmp12");
}

}  // namespace quillory
