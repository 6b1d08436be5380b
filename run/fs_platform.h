#pragma once
// The few file-system operations that need the operating system directly:
// a read-only read of a file's first bytes, piecewise writes to a fresh file,
// a rename that never replaces, a file's identity, the free space of a file
// system, a metadata snapshot with the creation time, and the system's text
// for an error. Everything else in the run goes through std::filesystem.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace quillory::platform {

// An open file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  // Closes now and reports what close said (a late write error shows here).
  std::error_code close();

 private:
  int fd_;
};

// Reads from `fd` into [data, data + room) until it is full or the file
// ends, continuing short and interrupted reads; the count read.
std::expected<std::size_t, std::error_code> read_fully(int fd, void* data, std::size_t room);

// Bytes read from a file, in one buffer of their own that is not
// zero-filled first and is freed as a whole.
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { release(); }

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  // Frees the buffer at once.
  void release();

 private:
  friend std::expected<FileBytes, std::error_code> read_file_prefix(
      const std::filesystem::path& path, std::size_t limit);
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Opens `path` for reading only and reads at most `limit` bytes from its
// start. The file is closed before this returns and is never written.
std::expected<FileBytes, std::error_code> read_file_prefix(const std::filesystem::path& path,
                                                           std::size_t limit);

// What makes two paths the same file: device and inode.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// A new file, open for writing in pieces, that no other program or run can
// reach until it is given its name: either a file without a name, or one
// made under a name nothing held before (never through a link, never over
// an entry). It is on the disk before it gets its name: finish() flushes it
// and surfaces every write error while it is still private. Giving it its
// name never replaces anything but, for the report, the file at that one
// path. Dropped before it got its name, it leaves nothing behind.
class FreshFile {
 public:
  // A file without a name in `folder`. Fails where the file system keeps no
  // such files.
  static std::expected<FreshFile, std::error_code> create_unnamed(
      const std::filesystem::path& folder);
  // A file at `path`, made only while nothing is there (EEXIST otherwise).
  static std::expected<FreshFile, std::error_code> create_new(const std::filesystem::path& path);
  // True where unnamed files can be given a name (which goes through /proc).
  static bool can_link_unnamed();
  // True when `error` says the file system keeps no unnamed files, rather
  // than that no file can be made in the folder at all.
  static bool unnamed_unsupported(const std::error_code& error);

  FreshFile(FreshFile&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)),
        own_name_(std::exchange(other.own_name_, {})),
        given_name_(std::exchange(other.given_name_, {})),
        id_(other.id_),
        finished_(other.finished_) {}
  FreshFile& operator=(FreshFile&&) = delete;
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;
  // Closes the file; one made under a name of its own that never got its
  // final name is removed.
  ~FreshFile();

  // Appends all of `bytes`, continuing short and interrupted writes.
  std::error_code append(std::string_view bytes);
  // Overwrites bytes at `offset` from the start; the end stays where it is.
  std::error_code write_at(std::uint64_t offset, std::string_view bytes);
  // Gives the file, which is to replace the regular file at `older`, that
  // file's owner, group, permission bits and access ACL as far as the
  // system lets it, so that it is read by no one the older file was kept
  // from and stays readable by those who could read that one. The owner is
  // kept only by root, the group where the caller belongs to it; a group
  // that cannot be kept gets no rights. Nothing at `older` (or no regular
  // file there) leaves the file as it was made; a file system that keeps no
  // owners or permissions is no error.
  std::error_code take_access_of(const std::filesystem::path& older);
  // Puts the bytes on the disk and lets the file system report what it
  // could not write, as a network or FUSE file system does only when a file
  // is flushed or closed. A file under a name of its own is closed here; an
  // unnamed one stays open, since it is named through its descriptor.
  // Called after the last write and before the file is named; a second
  // call does nothing.
  std::error_code finish();
  // Gives the file the name `path` only while nothing is there: any entry,
  // a dangling link included, gives EEXIST and stays as it is.
  std::error_code name_no_replace(const std::filesystem::path& path);
  // Gives the file the name `path`, replacing a file there (not a folder).
  // The file is closed before anything is replaced, so that a late error
  // leaves what was there as it was; an unnamed file passes through `spare`,
  // a name nothing holds, for that.
  std::error_code name_replacing(const std::filesystem::path& path,
                                 const std::filesystem::path& spare);
  // After the name is given: closes the file if still open and syncs its
  // folder so that the name survives a power cut too. An error takes the
  // name back again while it still holds this very file, so that no file
  // that may not be whole on the disk stays under it.
  std::error_code settle();

 private:
  explicit FreshFile(int fd, std::filesystem::path own_name = {})
      : fd_(fd), own_name_(std::move(own_name)) {}
  // The name given back after a failure, while it still holds this file.
  void take_name_back();
  int fd_ = -1;
  std::filesystem::path own_name_;    // the name it was made under, until it moves
  std::filesystem::path given_name_;  // the name it was given
  FileId id_;                         // the file's identity, taken by finish()
  bool finished_ = false;
};

// Moves `from` to `to` only while nothing is at `to`: any entry there, a
// dangling link included, gives EEXIST and stays as it is. Where the file
// system cannot rename that way, falls back to move_by_link, and where it
// keeps no hard links either, to move_by_claim.
std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

// A hard link `to` of `from`, then `from` unlinked: a link is never made over
// an existing entry. A failure to unlink `from` afterwards is ignored, since
// the file is in place by then.
std::error_code move_by_link(const std::filesystem::path& from, const std::filesystem::path& to);

// For a file system with neither the no-replace rename nor hard links: an
// empty file is made at `to` only while nothing is there (EEXIST otherwise),
// and `from` is renamed over that claim of our own, which is all it
// replaces. A run stopped between the two leaves the empty claim at `to`
// and `from` as it was.
std::error_code move_by_claim(const std::filesystem::path& from, const std::filesystem::path& to);

// Syncs the folder `folder`, so that the names made in it are on the disk.
// A file system that cannot sync folders counts as done.
std::error_code sync_folder(const std::filesystem::path& folder);

// True when `error` says the file system does not do what was asked at all
// (a way of naming a file, setting permissions), rather than that the name
// or the disk failed.
bool refused_by_file_system(const std::error_code& error);

// The identity of the file at `path`, links followed; nothing when there is
// none or it cannot be read.
std::optional<FileId> file_id(const std::filesystem::path& path);

// The bytes an ordinary user may still write on the file system that holds
// `folder`; nothing when it cannot be asked.
std::optional<std::uint64_t> free_space(const std::filesystem::path& folder);

// True when the file system that holds `folder` is mounted read-only; false
// also when it cannot be asked.
bool read_only_file_system(const std::filesystem::path& folder);

struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// What the run compares before and after it works on a source file.
struct FileSnapshot {
  std::uint64_t size = 0;
  std::optional<FileTime> created;  // absent where the file system keeps none
  FileTime modified;
};

// The metadata of `path`, links followed; nothing when it cannot be read.
std::optional<FileSnapshot> take_snapshot(const std::filesystem::path& path);

// The system's message for `error` without trailing white space, then
// " (os error N)".
std::string system_error_text(const std::error_code& error);

}  // namespace quillory::platform
