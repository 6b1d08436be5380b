#pragma once
// Puts a program first on PATH, under a name of the test's choosing, that
// records the descriptors each start of it inherited.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "run/testing/temp_folder.h"

namespace quillory::shell::testing {

// Descriptor number -> what it is open on.
using Descriptors = std::map<int, std::string>;

class DescriptorRecorder {
 public:
  DescriptorRecorder(const std::string& name, const std::filesystem::path& lister)
      : old_path_(std::getenv("PATH")) {
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(records());
    std::filesystem::create_symlink(lister, bin() / name);
    ::setenv("PATH", (bin().string() + ":" + old_path_).c_str(), 1);
    ::setenv("QUILLORY_DESCRIPTOR_RECORDS", records().c_str(), 1);
  }
  DescriptorRecorder(const DescriptorRecorder&) = delete;
  DescriptorRecorder& operator=(const DescriptorRecorder&) = delete;
  ~DescriptorRecorder() {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("QUILLORY_DESCRIPTOR_RECORDS");
  }

  // The descriptors of each start, once `count` starts have been recorded.
  std::vector<Descriptors> wait_for(std::size_t count) const {
    for (int tries = 0; tries < 1000; ++tries) {
      std::vector<Descriptors> starts = recorded();
      if (starts.size() >= count) return starts;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return recorded();
  }

 private:
  std::vector<Descriptors> recorded() const {
    std::vector<Descriptors> starts;
    for (const auto& entry : std::filesystem::directory_iterator(records())) {
      if (entry.path().extension() == ".tmp") continue;
      Descriptors descriptors;
      std::ifstream lines(entry.path());
      int number = 0;
      std::string target;
      while (lines >> number && std::getline(lines >> std::ws, target)) {
        descriptors[number] = target;
      }
      starts.push_back(std::move(descriptors));
    }
    return starts;
  }

  std::filesystem::path bin() const { return folder_ / "bin"; }
  std::filesystem::path records() const { return folder_ / "records"; }

  quillory::testing::TempFolder folder_;
  std::string old_path_;
};

}  // namespace quillory::shell::testing
