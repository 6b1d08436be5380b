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

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_folded(std::string_view text, std::string_view lower) {
  return std::ranges::equal(text, lower, {}, fold_ascii);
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
  // The file name is the last real component: trailing separators and "."
  // components do not count, and ".." names no file.
  std::string name;
  for (const auto& part : path.relative_path()) {
    const std::string& text = part.native();
    if (!text.empty() && text != ".") name = text;
  }
  if (name.empty() || name == "..") return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (extension.size() == 3) {
    return reader::equals_folded(extension, "fp3") || reader::equals_folded(extension, "fp5") ||
           reader::equals_folded(extension, "fp7");
  }
  return extension.size() == 5 && reader::equals_folded(extension, "fmp12");
}

}  // namespace quillory
