#pragma once
// The native dialogs that the page may open. Each call shows its dialog and
// answers later through `done`, on the thread that runs the window's loop.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory::shell {

struct FileFilter {
  std::string name;                     // "Supported files"
  std::vector<std::string> extensions;  // without a leading point
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // One file (or, with `folder`, one folder); nothing when cancelled.
  virtual void pick_path(bool folder, const std::optional<FileFilter>& filter,
                         std::function<void(std::optional<std::string>)> done) = 0;
  // A modal yes/no question; true for yes.
  virtual void ask_yes_no(const std::string& message, std::function<void(bool)> done) = 0;
};

}  // namespace quillory::shell
