#include "run/fs_platform.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "run/export_names.h"
#include "run/processors.h"

namespace quillory::platform {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// Faults in [data, data + size) in one call: touching a fresh page at a time
// costs far more than the read itself. Advice only: a kernel without it
// leaves the pages to fault in.
void populate(std::uint8_t* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  if (size != 0) ::madvise(data, size, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

// A private anonymous mapping for file bytes; large ones ask for huge pages
// and are populated unless the caller does that itself. Failing to map is
// running out of memory.
std::uint8_t* map_buffer(std::size_t size, bool populated = true) {
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  if (size >= kHugePage) {
    ::madvise(data, size, MADV_HUGEPAGE);
    if (populated) populate(static_cast<std::uint8_t*>(data), size);
  }
  return static_cast<std::uint8_t*>(data);
}

// From this size on, the start of a file is read by several threads, each
// faulting in and filling its own slice: zeroing fresh pages and copying
// from the page cache both go at about one core's speed per thread.
constexpr std::size_t kSlicedFrom = 32 * 1024 * 1024;
constexpr unsigned kMostSlices = 4;

// Fills [data, data + size) from offset 0 of `fd` in slices read at once.
// Returns how many bytes from the start arrived without a gap; a file
// shorter than `size` ends the count where it ends.
std::expected<std::size_t, std::error_code> read_in_slices(int fd, std::uint8_t* data,
                                                           std::size_t size, unsigned slices) {
  // Slices on huge-page bounds, so that no page is faulted in by two threads.
  const std::size_t step = (size / slices + kHugePage - 1) / kHugePage * kHugePage;
  struct Slice {
    std::size_t begin = 0;
    std::size_t length = 0;
    std::size_t got = 0;
    int error = 0;
  };
  std::vector<Slice> parts;
  for (std::size_t begin = 0; begin < size; begin += step) {
    parts.push_back({begin, std::min(step, size - begin)});
  }
  const auto fill = [fd, data](Slice& part) {
    populate(data + part.begin, part.length);
    while (part.got < part.length) {
      const std::size_t at = part.begin + part.got;
      const ssize_t n = ::pread(fd, data + at, part.length - part.got, static_cast<off_t>(at));
      if (n < 0) {
        if (errno == EINTR) continue;
        part.error = errno;
        return;
      }
      if (n == 0) return;
      part.got += static_cast<std::size_t>(n);
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      try {
        helpers.emplace_back(fill, std::ref(parts[i]));
      } catch (const std::system_error&) {
        fill(parts[i]);  // no thread to be had: this one reads the slice
      }
    }
    fill(parts[0]);
  }
  std::size_t total = 0;
  for (const Slice& part : parts) {
    if (part.error != 0) return std::unexpected(std::error_code(part.error, std::system_category()));
  }
  for (const Slice& part : parts) {
    total += part.got;
    if (part.got < part.length) break;
  }
  return total;
}

FileTime file_time(const struct statx_timestamp& t) {
  return {static_cast<std::int64_t>(t.tv_sec), t.tv_nsec};
}

}  // namespace

std::expected<std::size_t, std::error_code> read_fully(int fd, void* data, std::size_t room) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::size_t got = 0;
  while (got < room) {
    const ssize_t n = ::read(fd, bytes + got, room - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

std::error_code Descriptor::close() {
  const int fd = std::exchange(fd_, -1);
  return ::close(fd) == 0 ? std::error_code{} : last_error();
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void FileBytes::release() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

std::expected<FileBytes, std::error_code> read_file_prefix(const std::filesystem::path& path,
                                                           std::size_t limit) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(last_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_error());

  // The size the file declares sizes the buffer, so a regular file is read
  // with one allocation; a file that grows or reports no size (a pipe, a
  // kernel file) still reads up to the limit.
  std::size_t capacity =
      info.st_size > 0 ? std::min(static_cast<std::size_t>(info.st_size), limit) : 0;
  if (capacity == 0) capacity = std::min<std::size_t>(64 * 1024, limit);
  FileBytes result;
  if (capacity == 0) return result;
  const unsigned slices = std::min(usable_processors(), kMostSlices);
  if (capacity >= kSlicedFrom && slices > 1) {
    result.data_ = map_buffer(capacity, false);
    result.capacity_ = capacity;
    const auto got = read_in_slices(fd.get(), result.data_, capacity, slices);
    if (!got) return std::unexpected(got.error());
    result.size_ = *got;
    // The rest, as a file that changes under the read gives it, goes on in order.
    if (::lseek(fd.get(), static_cast<off_t>(result.size_), SEEK_SET) < 0) {
      return std::unexpected(last_error());
    }
  } else {
    result.data_ = map_buffer(capacity);
    result.capacity_ = capacity;
  }
  for (;;) {
    const auto got = read_fully(fd.get(), result.data_ + result.size_, capacity - result.size_);
    if (!got) return std::unexpected(got.error());
    result.size_ += *got;
    if (result.size_ < capacity || capacity == limit) break;
    // Full but under the limit: see whether anything follows before growing.
    std::uint8_t probe = 0;
    const auto more = read_fully(fd.get(), &probe, 1);
    if (!more) return std::unexpected(more.error());
    if (*more == 0) break;
    const std::size_t grown = std::min(std::max(capacity * 2, capacity + 1), limit);
    std::uint8_t* bigger = map_buffer(grown);
    std::memcpy(bigger, result.data_, result.size_);
    bigger[result.size_] = probe;
    const std::size_t size = result.size_ + 1;
    result.release();
    result.data_ = bigger;
    result.capacity_ = grown;
    result.size_ = size;
    capacity = grown;
  }
  if (const auto closed = fd.close()) return std::unexpected(closed);
  return result;
}

namespace {

// Writes all of `bytes` at the file position, or at `offset` when given,
// continuing short and interrupted writes.
std::error_code write_fully(int fd, std::string_view bytes,
                            std::optional<std::uint64_t> offset = std::nullopt) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const char* from = bytes.data() + done;
    const std::size_t left = bytes.size() - done;
    const ssize_t n = offset ? ::pwrite(fd, from, left, static_cast<off_t>(*offset + done))
                             : ::write(fd, from, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::expected<FreshFile, std::error_code> FreshFile::create_unnamed(
    const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_error());
  return FreshFile(fd);
}

std::expected<FreshFile, std::error_code> FreshFile::create_new(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_error());
  return FreshFile(fd, path);
}

bool FreshFile::can_link_unnamed() { return ::access("/proc/self/fd", X_OK) == 0; }

bool FreshFile::unnamed_unsupported(const std::error_code& error) {
  // A kernel that predates unnamed files reads the flag as "open a folder".
  return error == std::errc::operation_not_supported || error == std::errc::is_a_directory ||
         error == std::errc::invalid_argument;
}

namespace {

// Links the open file `fd` at `path`; linkat never makes a link over an entry.
std::error_code link_descriptor(int fd, const std::filesystem::path& path) {
  // Linking the descriptor itself (AT_EMPTY_PATH) needs a capability that
  // an ordinary user lacks; its /proc entry does not.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return last_error();
  }
  return {};
}

// A sync refused because the file system has no such thing to do.
bool sync_unsupported(int error) {
  return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

std::error_code sync_data(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    if (sync_unsupported(errno)) return {};
    return last_error();
  }
  return {};
}

FileId id_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}


// Gives `fd` the owner and group of `older` where it may: the owner only
// as root, the group where the caller belongs to it. True when the file
// has the older file's group afterwards.
bool keep_owner_and_group(int fd, const struct stat& older) {
  const uid_t owner = ::geteuid() == 0 ? older.st_uid : static_cast<uid_t>(-1);
  // A refusal is no error: the group is checked below either way.
  (void)::fchown(fd, owner, older.st_gid);
  struct stat now {};
  return ::fstat(fd, &now) == 0 && now.st_gid == older.st_gid;
}

struct AclFree {
  void operator()(void* acl) const { ::acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

// Takes every right from the owning group's entry, as for a group that
// could not be kept; the entries of named users and groups stay.
void clear_owning_group(acl_t acl) {
  acl_entry_t entry{};
  for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag{};
    acl_permset_t rights{};
    if (::acl_get_tag_type(entry, &tag) == 0 && tag == ACL_GROUP_OBJ &&
        ::acl_get_permset(entry, &rights) == 0) {
      ::acl_clear_perms(rights);
      ::acl_set_permset(entry, rights);
    }
  }
}

// Copies the access ACL of `older` onto `fd` where it says more than the
// permission bits do.
std::error_code copy_access_acl(const std::filesystem::path& older, int fd, bool group_kept) {
  const Acl acl(::acl_get_file(older.c_str(), ACL_TYPE_ACCESS));
  if (!acl) {
    const std::error_code error = last_error();
    return refused_by_file_system(error) ? std::error_code{} : error;
  }
  if (::acl_equiv_mode(acl.get(), nullptr) == 0) return {};
  if (!group_kept) clear_owning_group(acl.get());
  // Setting it sets the permission bits from it too.
  if (::acl_set_fd(fd, acl.get()) != 0) return last_error();
  return {};
}

}  // namespace

std::error_code FreshFile::take_access_of(const std::filesystem::path& older) {
  struct stat info {};
  if (::lstat(older.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const bool group_kept = keep_owner_and_group(fd_, info);
  mode_t mode = info.st_mode & 0777;
  if (!group_kept) mode &= ~mode_t{070};
  if (::fchmod(fd_, mode) != 0) {
    const std::error_code error = last_error();
    // A file system that keeps no permissions keeps no ACLs either.
    return refused_by_file_system(error) ? std::error_code{} : error;
  }
  return copy_access_acl(older, fd_, group_kept);
}

std::error_code FreshFile::finish() {
  if (std::exchange(finished_, true)) return {};
  struct stat own {};
  if (::fstat(fd_, &own) != 0) return last_error();
  id_ = id_of(own);
  if (const auto error = sync_data(fd_)) return error;
  if (!own_name_.empty()) {
    if (::close(std::exchange(fd_, -1)) != 0) return last_error();
    return {};
  }
  // Closing a second descriptor makes a network or FUSE file system flush
  // the file and report a late error now, while the file has no name.
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return last_error();
  if (::close(copy) != 0) return last_error();
  return {};
}

std::error_code FreshFile::name_no_replace(const std::filesystem::path& path) {
  if (own_name_.empty()) {
    if (const auto error = link_descriptor(fd_, path)) return error;
  } else {
    if (const auto error = rename_no_replace(own_name_, path)) return error;
    own_name_.clear();
  }
  given_name_ = path;
  return {};
}

std::error_code FreshFile::name_replacing(const std::filesystem::path& path,
                                          const std::filesystem::path& spare) {
  const std::error_code error = name_no_replace(path);
  if (error != std::errc::file_exists) return error;
  if (own_name_.empty()) {
    if (const auto linked = link_descriptor(fd_, spare)) return linked;
    own_name_ = spare;  // removed again by the destructor if anything fails now
    if (::close(std::exchange(fd_, -1)) != 0) return last_error();
  }
  if (::rename(own_name_.c_str(), path.c_str()) != 0) return last_error();
  own_name_.clear();
  given_name_ = path;
  return {};
}

std::error_code FreshFile::settle() {
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) {
    const std::error_code error = last_error();
    take_name_back();
    return error;
  }
  // The file itself is whole on the disk by now, so a folder that fails to
  // sync keeps it under its name; the save is still reported as failed.
  return sync_folder(folder_of(given_name_));
}

void FreshFile::take_name_back() {
  struct stat there {};
  if (given_name_.empty() || ::lstat(given_name_.c_str(), &there) != 0) return;
  if (id_of(there) == id_) ::unlink(given_name_.c_str());
}

FreshFile::~FreshFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!own_name_.empty()) ::unlink(own_name_.c_str());
}

std::error_code FreshFile::append(std::string_view bytes) { return write_fully(fd_, bytes); }

std::error_code FreshFile::write_at(std::uint64_t offset, std::string_view bytes) {
  return write_fully(fd_, bytes, offset);
}

bool refused_by_file_system(const std::error_code& error) {
  return error == std::errc::operation_not_permitted || error == std::errc::not_supported ||
         error == std::errc::operation_not_supported || error == std::errc::function_not_supported ||
         error == std::errc::invalid_argument;
}

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int error = errno;
  // Refusals of the flag itself (an older kernel, a network or FUSE file
  // system); every other error is the rename's own.
  if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
    const std::error_code linked = move_by_link(from, to);
    if (linked && refused_by_file_system(linked)) return move_by_claim(from, to);
    return linked;
  }
  return {error, std::system_category()};
}

std::error_code move_by_link(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return last_error();
  ::unlink(from.c_str());
  return {};
}

std::error_code move_by_claim(const std::filesystem::path& from, const std::filesystem::path& to) {
  Descriptor claim(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (claim.get() < 0) return last_error();
  // The name is compared with the claim while the claim is open: a FUSE
  // file system may number a file anew once nothing holds it open, and then
  // our own claim would look like another's and be left behind, empty.
  struct stat own {};
  struct stat there {};
  const bool known = ::fstat(claim.get(), &own) == 0;
  const bool ours = known && ::lstat(to.c_str(), &there) == 0 && id_of(there) == id_of(own);
  // Closed before the rename: some file systems refuse to, or first hide,
  // a file that is replaced while open.
  if (claim.close() || !known) {
    const std::error_code error = last_error();
    ::unlink(to.c_str());
    return error;
  }
  // Only our own empty claim may be replaced: anything else found there
  // now is left alone and the name counts as taken.
  if (!ours) return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const std::error_code error = last_error();
    // An empty file there now is still our claim: no other run makes one
    // under a name that ours holds, and none removes a claim not its own.
    if (::lstat(to.c_str(), &there) == 0 && S_ISREG(there.st_mode) && there.st_size == 0) {
      ::unlink(to.c_str());
    }
    return error;
  }
  return {};
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may be written but not read cannot be opened to sync it;
  // its names reach the disk as the file system schedules them.
  if (fd < 0) return errno == EACCES ? std::error_code{} : last_error();
  std::error_code error;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (!sync_unsupported(errno)) error = last_error();
    break;
  }
  ::close(fd);
  return error;
}

std::optional<FileId> file_id(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return id_of(info);
}

std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  const std::uint64_t blocks = info.f_bavail;
  const std::uint64_t block_size = info.f_frsize;
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  if (block_size != 0 && blocks > kMost / block_size) return kMost;
  return blocks * block_size;
}

bool read_only_file_system(const std::filesystem::path& folder) {
  struct statvfs info {};
  return ::statvfs(folder.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

std::optional<FileSnapshot> take_snapshot(const std::filesystem::path& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT,
              STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0) {
    return std::nullopt;
  }
  FileSnapshot snapshot;
  snapshot.size = info.stx_size;
  snapshot.modified = file_time(info.stx_mtime);
  if ((info.stx_mask & STATX_BTIME) != 0) snapshot.created = file_time(info.stx_btime);
  return snapshot;
}

std::string system_error_text(const std::error_code& error) {
  std::string text = error.message();
  while (!text.empty() && std::strchr(" \t\r\n\v\f", text.back()) != nullptr) text.pop_back();
  text += " (os error ";
  text += std::to_string(error.value());
  text += ')';
  return text;
}

}  // namespace quillory::platform
