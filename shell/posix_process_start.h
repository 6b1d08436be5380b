#pragma once
// Starting a program on a POSIX system: looked up on PATH, no shell, the
// caller's standard streams and no other descriptor, reaped by a thread of
// its own.

#include "shell/process_start.h"

namespace quillory::shell {

class PosixProcessStarter final : public ProcessStarter {
 public:
  std::expected<void, std::string> start_detached(const std::string& program,
                                                  const std::string& argument) override;
};

}  // namespace quillory::shell
