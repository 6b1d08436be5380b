#pragma once
// A stand-in program put first on PATH that records each start: its process
// id and its arguments, NUL-separated so that their number is exact.

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run/testing/temp_folder.h"

namespace quillory::shell::testing {

struct ProgramStart {
  int pid = 0;
  std::vector<std::string> args;
};

class FakeProgram {
 public:
  explicit FakeProgram(const std::string& name) : old_path_(std::getenv("PATH")) {
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(records());
    const std::filesystem::path script = bin() / name;
    quillory::testing::write_file(
        script,
        "#!/bin/sh\n"
        "out='" + records().string() + "'/$$\n"
        "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"$out.ignored\"\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out.args\"\n");
    ::chmod(script.c_str(), 0755);
    ::setenv("PATH", (bin().string() + ":" + old_path_).c_str(), 1);
  }
  FakeProgram(const FakeProgram&) = delete;
  FakeProgram& operator=(const FakeProgram&) = delete;
  ~FakeProgram() { ::setenv("PATH", old_path_.c_str(), 1); }

  // The starts recorded so far, once `count` of them have finished writing.
  std::vector<ProgramStart> wait_for(std::size_t count) const {
    for (int tries = 0; tries < 1000; ++tries) {
      std::vector<ProgramStart> starts = recorded();
      if (starts.size() >= count) return starts;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return recorded();
  }

  // The mask of signals the start with this process id ignored, as the
  // kernel shows it (hexadecimal, bit N-1 for signal N).
  unsigned long long ignored_signals(int pid) const {
    return std::stoull(quillory::testing::read_file(records() / (std::to_string(pid) + ".ignored")),
                       nullptr, 16);
  }

  std::vector<ProgramStart> recorded() const {
    std::vector<ProgramStart> starts;
    for (const auto& entry : std::filesystem::directory_iterator(records())) {
      if (entry.path().extension() != ".args") continue;
      ProgramStart start;
      start.pid = std::stoi(entry.path().stem().string());
      const std::string bytes = quillory::testing::read_file(entry.path());
      std::size_t at = 0;
      while (at < bytes.size()) {
        const std::size_t end = bytes.find('\0', at);
        start.args.push_back(bytes.substr(at, end - at));
        at = end + 1;
      }
      starts.push_back(std::move(start));
    }
    return starts;
  }

 private:
  std::filesystem::path bin() const { return folder_ / "bin"; }
  std::filesystem::path records() const { return folder_ / "records"; }

  quillory::testing::TempFolder folder_;
  std::string old_path_;
};

// The state letter of a process ('Z' for a zombie), or nothing once it is
// gone.
inline std::optional<char> process_state(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return std::nullopt;
  return line[close + 2];
}

// True once the process has ended and been reaped; false when it stays (a
// zombie nobody reaps stays for good).
inline bool reaped(int pid) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (!process_state(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace quillory::shell::testing
