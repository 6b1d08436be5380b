/*
 * Gives each test its own empty folder under the system temp directory and removes it, with
 * everything inside, when the TempFolder goes out of scope. write_file and read_file move whole
 * files as raw bytes. folder_names and folder_snapshot turn a folder into sorted values that tests
 * can compare before and after a run to see what changed.
 */
#pragma once
// A fresh folder per test, removed afterwards, and small file helpers.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>

namespace quillory::testing {

class TempFolder {
 public:
  TempFolder() {
    // Shared by every TempFolder in the process, so two folders made in one process with the same
    // random value still get different names.
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("quillory-run-" + std::to_string(::getpid()) + "-" + std::to_string(seed()) + "-" +
             std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  // Copies are refused because each copy would remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Removal errors are dropped into `ignored`, so a folder that cannot be removed never makes the
  // destructor throw.
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted.
inline std::set<std::string> folder_names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Every entry of a folder, links not followed, with what makes it that
// entry: a file's inode and bytes, a link's target, a folder's own entries.
inline std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path& path = entry.path();
    std::string what;
    if (entry.is_symlink()) {
      what = "link to " + std::filesystem::read_symlink(path).string();
    } else if (entry.is_directory()) {
      what = "folder:";
      for (const auto& [name, inside] : folder_snapshot(path)) what += " " + name + "=" + inside;
    } else {
      struct stat info {};
      ::lstat(path.c_str(), &info);
      // The inode makes a file replaced by a new one with equal bytes show up as a change.
      what = "file " + std::to_string(info.st_ino) + ": " + read_file(path);
    }
    entries.emplace(path.filename().string(), std::move(what));
  }
  return entries;
}

}  // namespace quillory::testing
