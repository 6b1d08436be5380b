#pragma once
// Names folders inside the per-user application-data folder of the program.

#include <expected>
#include <filesystem>
#include <string>

namespace quillory::shell {

inline constexpr std::string_view kAppIdentifier = "com.tollerby.quillory";

class AppDataResolver {
 public:
  virtual ~AppDataResolver() = default;
  // The application-data folder joined with `relative` (the empty path names
  // the folder itself). Creates nothing. The failure text is the resolver's
  // own description ("unknown path" when no base folder can be found).
  virtual std::expected<std::filesystem::path, std::string> resolve(
      const std::filesystem::path& relative) const = 0;
};

}  // namespace quillory::shell
