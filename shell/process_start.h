#pragma once
// Starting another program without waiting for it.

#include <expected>
#include <string>

namespace quillory::shell {

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts `program`, looked up on PATH, with exactly one argument and no
  // shell and no descriptor but the standard streams; never waits for it,
  // and leaves no zombie behind. The failure text is the system's error text.
  virtual std::expected<void, std::string> start_detached(const std::string& program,
                                                          const std::string& argument) = 0;
};

}  // namespace quillory::shell
