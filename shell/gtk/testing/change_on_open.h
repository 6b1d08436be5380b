#pragma once
// A file that another program changes while the window reads it, at a
// known moment instead of a lucky one: the moment the file is opened for
// the n-th time, before that open returns, bytes are appended to it. So a
// run's checksum before its read sees the old file, and the read and the
// checksum after see the changed one.
//
// It holds every open of the file until it has answered (fanotify's open
// permission events), which needs the right to administer the system; a
// test without it is skipped.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace quillory::shell::gtk::testing {

class ChangeOnOpen {
 public:
  ChangeOnOpen(const std::filesystem::path& file, int nth_open, std::string appended);
  ChangeOnOpen(const ChangeOnOpen&) = delete;
  ChangeOnOpen& operator=(const ChangeOnOpen&) = delete;
  ~ChangeOnOpen();

  // Whether the opens of the file are watched; when not, why.
  bool watching() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Whether the bytes were appended.
  bool changed() const { return changed_; }

 private:
  void answer_opens();

  int nth_open_;
  std::string appended_;
  int watch_ = -1;
  int append_ = -1;
  int stop_ = -1;
  std::string error_;
  std::atomic<bool> changed_ = false;
  std::thread answering_;
};

}  // namespace quillory::shell::gtk::testing
