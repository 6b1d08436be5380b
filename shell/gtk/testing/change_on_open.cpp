/*
 * Opens the file for appending, watches it for open permission events, and starts a thread that
 * answers each open. Any failed setup step stores its reason in error_ and returns before the
 * thread starts. The thread counts the opens, appends the bytes during the nth one before allowing
 * it, and lets every open go on. The destructor signals the eventfd, joins the thread, then closes
 * the descriptors.
 */
#include "shell/gtk/testing/change_on_open.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quillory::shell::gtk::testing {

ChangeOnOpen::ChangeOnOpen(const std::filesystem::path& file, int nth_open, std::string appended)
    : nth_open_(nth_open), appended_(std::move(appended)) {
  // Opened before the watch starts, so that this open is not one of those
  // counted; a write raises no permission event.
  append_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (append_ < 0) {
    error_ = "cannot open " + file.string() + ": " + std::strerror(errno);
    return;
  }
  watch_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
  if (watch_ < 0) {
    error_ = std::string("no fanotify: ") + std::strerror(errno);
    return;
  }
  if (::fanotify_mark(watch_, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0) {
    error_ = std::string("cannot watch the file: ") + std::strerror(errno);
    return;
  }
  stop_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_ < 0) {
    error_ = std::string("no eventfd: ") + std::strerror(errno);
    return;
  }
  // Started only once all three descriptors exist, so answer_opens uses them without checks.
  answering_ = std::thread([this] { answer_opens(); });
}

ChangeOnOpen::~ChangeOnOpen() {
  if (answering_.joinable()) {
    const std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    // Joined before any close, so the thread never polls a closed descriptor.
    answering_.join();
  }
  // Closing the watch lets any open still held go on.
  for (const int fd : {stop_, watch_, append_}) {
    if (fd >= 0) ::close(fd);
  }
}

void ChangeOnOpen::answer_opens() {
  int opens = 0;
  // Aligned so its start can be read as event metadata.
  alignas(fanotify_event_metadata) char buffer[4096];
  for (;;) {
    pollfd waits[] = {{watch_, POLLIN, 0}, {stop_, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop wins over pending opens; closing the watch releases those.
    if ((waits[1].revents & POLLIN) != 0) return;
    const ssize_t size = ::read(watch_, buffer, sizeof buffer);
    if (size <= 0) continue;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
    for (ssize_t left = size; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      // An event with no descriptor (queue overflow) has no open to answer.
      if (event->fd < 0) continue;
      // Counted from 1: with nth_open_ 2, the bytes go in during the second open, and only then.
      if (++opens == nth_open_) {
        changed_ = ::write(append_, appended_.data(), appended_.size()) ==
                   static_cast<ssize_t>(appended_.size());
      }
      // Until this answer arrives, the opener stays blocked.
      const fanotify_response allow{event->fd, FAN_ALLOW};
      (void)!::write(watch_, &allow, sizeof allow);
      ::close(event->fd);
    }
  }
}

}  // namespace quillory::shell::gtk::testing
