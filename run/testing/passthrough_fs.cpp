// A FUSE file system for tests that mirrors a folder and can behave like the
// network, phone and FAT mounts users save to: refuse hard links, refuse the
// no-replace rename, fail the flush of chosen files, or hold a rename until
// the test has killed the program that asked for it.
//
//   passthrough_fs <backing folder> <mount point> [options]
//     --refuse-links         link() fails with EPERM
//     --refuse-noreplace     renameat2() with any flag fails with EINVAL
//     --fail-flush=TEXT      flush (close) of a file whose path holds TEXT fails with EIO
//     --hold-rename=TEXT     a plain rename onto a path holding TEXT writes the file
//     --control=FOLDER       FOLDER/held, waits for FOLDER/release, then fails with EIO
//
// It runs in the foreground until the mount point is unmounted.

#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Filled once by main before fuse_main starts, and only read by the handlers after that. A text
// option left unset matches no path.
struct Settings {
  std::string backing;
  bool refuse_links = false;
  bool refuse_noreplace = false;
  std::string fail_flush;
  std::string hold_rename;
  std::string control;
};

// Global because the handlers take no user data: fuse_main is given nullptr.
Settings settings;

// FUSE paths start with '/', so concatenation places them under the backing folder: "/a.fp5" with
// backing "/tmp/b" gives "/tmp/b/a.fp5".
std::string real(const char* path) { return settings.backing + path; }

// A substring match anywhere in the mount-relative path, so the text "out" also matches "/out2/x".
bool holds(const char* path, const std::string& text) {
  return !text.empty() && std::strstr(path, text.c_str()) != nullptr;
}

// Converts a libc return to FUSE's convention: 0 on success, the negated errno on failure.
int result(int rc) { return rc < 0 ? -errno : 0; }

// lstat, not stat, so links are reported as links and are resolved through readlink.
int do_getattr(const char* path, struct stat* st, fuse_file_info*) {
  return result(::lstat(real(path).c_str(), st));
}

int do_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
  DIR* dir = ::opendir(real(path).c_str());
  if (dir == nullptr) return -errno;
  while (const dirent* entry = ::readdir(dir)) {
    // No attributes are passed with the names, and with offset 0 FUSE takes the whole listing in
    // this one call.
    fill(buf, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  ::closedir(dir);
  return 0;
}

int do_mkdir(const char* path, mode_t mode) { return result(::mkdir(real(path).c_str(), mode)); }
int do_unlink(const char* path) { return result(::unlink(real(path).c_str())); }
int do_rmdir(const char* path) { return result(::rmdir(real(path).c_str())); }
int do_symlink(const char* to, const char* path) {
  return result(::symlink(to, real(path).c_str()));
}
int do_readlink(const char* path, char* buf, size_t size) {
  // One byte is kept for the terminator FUSE expects, so a longer target is cut to size - 1 bytes.
  const ssize_t n = ::readlink(real(path).c_str(), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

int do_rename(const char* from, const char* to, unsigned int flags) {
  // Any rename with flags, such as a no-replace rename, is either refused with EINVAL or passed
  // through unchanged.
  if (flags != 0) {
    if (settings.refuse_noreplace) return -EINVAL;
    return result(::renameat2(AT_FDCWD, real(from).c_str(), AT_FDCWD, real(to).c_str(), flags));
  }
  // Only plain renames are held. The handler creates control/held, polls every 20 ms for
  // control/release, then fails with EIO without renaming, so the target is never replaced.
  if (holds(to, settings.hold_rename)) {
    std::fclose(std::fopen((settings.control + "/held").c_str(), "w"));
    while (::access((settings.control + "/release").c_str(), F_OK) != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -EIO;
  }
  return result(::rename(real(from).c_str(), real(to).c_str()));
}

int do_link(const char* from, const char* to) {
  // When refused, every hard link fails with EPERM. Otherwise the link is made in the backing
  // folder.
  if (settings.refuse_links) return -EPERM;
  return result(::link(real(from).c_str(), real(to).c_str()));
}

int do_chmod(const char* path, mode_t mode, fuse_file_info*) {
  return result(::chmod(real(path).c_str(), mode));
}
int do_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
  // lchown, like utimensat with AT_SYMLINK_NOFOLLOW below, acts on a link itself rather than on
  // its target.
  return result(::lchown(real(path).c_str(), uid, gid));
}
int do_truncate(const char* path, off_t size, fuse_file_info* fi) {
  // With an open handle the descriptor is truncated; without one, the path is.
  return result(fi != nullptr ? ::ftruncate(static_cast<int>(fi->fh), size)
                              : ::truncate(real(path).c_str(), size));
}
int do_utimens(const char* path, const timespec times[2], fuse_file_info*) {
  return result(::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int do_create(const char* path, mode_t mode, fuse_file_info* fi) {
  // The descriptor is kept in fi->fh, so read, write, fsync and release use it directly instead of
  // reopening by path.
  const int fd = ::open(real(path).c_str(), fi->flags, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}
int do_open(const char* path, fuse_file_info* fi) {
  const int fd = ::open(real(path).c_str(), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}
int do_read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  const ssize_t n = ::pread(static_cast<int>(fi->fh), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}
int do_write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  const ssize_t n = ::pwrite(static_cast<int>(fi->fh), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}
// Flush runs when a handle is closed. Failing it makes the program's close report EIO, while the
// data already written with pwrite stays in the backing file.
int do_flush(const char* path, fuse_file_info*) {
  return holds(path, settings.fail_flush) ? -EIO : 0;
}
// The backing descriptor is closed here whatever flush returned.
int do_release(const char*, fuse_file_info* fi) { return result(::close(static_cast<int>(fi->fh))); }
int do_fsync(const char*, int data_only, fuse_file_info* fi) {
  const int fd = static_cast<int>(fi->fh);
  return result(data_only != 0 ? ::fdatasync(fd) : ::fsync(fd));
}
// The space figures come from the backing folder's file system.
int do_statfs(const char*, struct statvfs* st) {
  return result(::statvfs(settings.backing.c_str(), st));
}

// Only the "name=value" form matches: "--control=/tmp/c" sets value to "/tmp/c", while "--control"
// alone falls through as an unknown option.
bool take_option(const std::string& arg, const char* name, std::string& value) {
  const std::string prefix = std::string(name) + "=";
  if (arg.rfind(prefix, 0) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
}

}  // namespace

// argv[1] is the backing folder and argv[2] the mount point given to FUSE. Options start at
// argv[3].
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: passthrough_fs <backing folder> <mount point> [options]\n");
    return 2;
  }
  settings.backing = argv[1];
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--refuse-links") {
      settings.refuse_links = true;
    } else if (arg == "--refuse-noreplace") {
      settings.refuse_noreplace = true;
    } else if (!take_option(arg, "--fail-flush", settings.fail_flush) &&
               !take_option(arg, "--hold-rename", settings.hold_rename) &&
               !take_option(arg, "--control", settings.control)) {
      std::fprintf(stderr, "passthrough_fs: unknown option %s\n", argv[i]);
      return 2;
    }
  }

  // Operations left unset are not supported and report ENOSYS to the caller.
  fuse_operations ops{};
  ops.getattr = do_getattr;
  ops.readdir = do_readdir;
  ops.mkdir = do_mkdir;
  ops.unlink = do_unlink;
  ops.rmdir = do_rmdir;
  ops.symlink = do_symlink;
  ops.readlink = do_readlink;
  ops.rename = do_rename;
  ops.link = do_link;
  ops.chmod = do_chmod;
  ops.chown = do_chown;
  ops.truncate = do_truncate;
  ops.utimens = do_utimens;
  ops.create = do_create;
  ops.open = do_open;
  ops.read = do_read;
  ops.write = do_write;
  ops.flush = do_flush;
  ops.release = do_release;
  ops.fsync = do_fsync;
  ops.statfs = do_statfs;

  // Foreground, one request at a time, nothing cached: every call reaches us.
  std::vector<char*> fuse_args = {argv[0], argv[2], const_cast<char*>("-f"),
                                  const_cast<char*>("-s"), const_cast<char*>("-o"),
                                  const_cast<char*>("attr_timeout=0,entry_timeout=0,negative_timeout=0")};
  // This call blocks until the mount point is unmounted. Because of -s, a held rename also stalls
  // every other request until it is released.
  return fuse_main(static_cast<int>(fuse_args.size()), fuse_args.data(), &ops, nullptr);
}
