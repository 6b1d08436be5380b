#include "shell/utf8_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "run/fs_platform.h"
#include "run/path_text.h"

namespace quillory::shell {
namespace {

std::string errno_text(int error) {
  return platform::system_error_text({error, std::system_category()});
}

using platform::Descriptor;

// A folder keeps its own system error (reading it fails); anything else that
// is not a regular file could block the read or never end.
std::expected<void, std::string> regular_file(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return std::unexpected(errno_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string(kNotARegularFile));
  return {};
}

}  // namespace

std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path) {
  // Judged before opening, so that a device is never opened; opening without
  // blocking and judging again covers a swap in between.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(errno_text(errno));
  if (auto kind = regular_file(info); !kind) return std::unexpected(kind.error());
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(errno_text(errno));
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno_text(errno));
  if (auto kind = regular_file(info); !kind) return std::unexpected(kind.error());

  // The bytes go straight into the text that is answered: one buffer the
  // size of the file, not zero-filled first.
  std::string text;
  int error = 0;
  try {
    text.resize_and_overwrite(static_cast<std::size_t>(info.st_size),
                              [&](char* data, std::size_t size) {
                                const auto got = platform::read_fully(fd.get(), data, size);
                                if (!got) error = got.error().value();
                                return got.value_or(0);
                              });
    // A file that grew since it was measured is read to its end.
    char more[65536];
    while (error == 0) {
      const auto got = platform::read_fully(fd.get(), more, sizeof more);
      if (!got) error = got.error().value();
      if (!got || *got == 0) break;
      text.append(more, *got);
    }
  } catch (const std::bad_alloc&) {
    // A file larger than the memory there is.
    error = ENOMEM;
  }
  if (error != 0) return std::unexpected(errno_text(error));
  if (!is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return text;
}

}  // namespace quillory::shell
