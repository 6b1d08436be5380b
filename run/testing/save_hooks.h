#pragma once
// The seams of export saving that only tests set: a call between the
// free-name check and the naming (to take a name at exactly that moment, or
// to make the naming fail with the error it returns), the free-space
// figure, whether the folder's disk is read-only, the workbook's size
// limit, how many exports are made at once (0 follows the machine), and a
// file system without unnamed files. Each is set for one scope and put back
// afterwards.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace quillory::testing_hooks {
extern std::error_code (*before_export_rename)(const std::filesystem::path& final_path);
extern std::optional<std::uint64_t> (*export_free_space)(const std::filesystem::path& folder);
extern bool (*export_folder_read_only)(const std::filesystem::path& folder);
extern std::uint64_t workbook_zip_limit;
extern unsigned export_threads;
extern bool unnamed_files_refused;
}  // namespace quillory::testing_hooks

namespace quillory::testing {

template <class T>
class ScopedHook {
 public:
  ScopedHook(T& hook, T value) : hook_(hook), old_(std::exchange(hook, std::move(value))) {}
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;
  ~ScopedHook() { hook_ = std::move(old_); }

 private:
  T& hook_;
  T old_;
};

}  // namespace quillory::testing
