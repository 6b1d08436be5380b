// Stands in for a program the shell starts: writes the descriptors it was
// started with, one "number target" line each, into the file
// $QUILLORY_DESCRIPTOR_RECORDS/<pid>, then exits.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  const char* records = std::getenv("QUILLORY_DESCRIPTOR_RECORDS");
  if (records == nullptr) return 2;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return 2;
  // The listing's own descriptor is not one this program was started with.
  const int own = ::dirfd(folder);
  std::string lines;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::atoi(name.c_str()) == own) continue;
    char target[4096];
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
    lines += name + " " + std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0) +
             "\n";
  }
  ::closedir(folder);
  // Written under a temporary name, so that a reader never sees half of it.
  const std::string out = std::string(records) + "/" + std::to_string(::getpid());
  std::FILE* file = std::fopen((out + ".tmp").c_str(), "w");
  if (file == nullptr) return 2;
  std::fputs(lines.c_str(), file);
  std::fclose(file);
  return std::rename((out + ".tmp").c_str(), out.c_str()) == 0 ? 0 : 2;
}
