#include "run/private_file.h"

#include <cstdint>
#include <random>
#include <string>

#include "run/export_names.h"

namespace quillory::testing_hooks {
// Set only by tests, through run/testing/save_hooks.h: behave as on a file
// system that keeps no unnamed files.
bool unnamed_files_refused = false;
}  // namespace quillory::testing_hooks

namespace quillory {
namespace {

// Sixteen random hexadecimal digits.
std::string random_tag() {
  thread_local std::mt19937_64 engine{[] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::uint64_t value = engine();
  std::string tag(16, '0');
  for (char& digit : tag) {
    digit = kDigits[value & 0xF];
    value >>= 4;
  }
  return tag;
}

}  // namespace

std::filesystem::path spare_name(const std::filesystem::path& final_path) {
  return private_partial_path(final_path, random_tag());
}

bool unnamed_files_usable() {
  return !testing_hooks::unnamed_files_refused && platform::FreshFile::can_link_unnamed();
}

std::expected<platform::FreshFile, std::error_code> create_private_file(
    const std::filesystem::path& final_path) {
  if (unnamed_files_usable()) {
    auto file = platform::FreshFile::create_unnamed(folder_of(final_path));
    if (file || !platform::FreshFile::unnamed_unsupported(file.error())) return file;
  }
  // A name some other program happens to hold is never touched: another
  // random name is tried instead.
  constexpr int kTries = 16;
  std::error_code error;
  for (int i = 0; i < kTries; ++i) {
    auto file = platform::FreshFile::create_new(spare_name(final_path));
    if (file || file.error() != std::errc::file_exists) return file;
    error = file.error();
  }
  return std::unexpected(error);
}

}  // namespace quillory
