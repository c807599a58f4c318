#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vtn::platform {
namespace {

constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;

}  // namespace

FileWatch::FileWatch(std::filesystem::path dir, std::string name)
    : path_(dir / name), name_(std::move(name)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_.get() < 0) {
    lost_ = true;
    return;
  }
  dir_watch_ = ::inotify_add_watch(fd_.get(), dir.c_str(), kEntryEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (dir_watch_ < 0) lost_ = true;
}

bool FileWatch::changed() {
  if (lost_) return true;
  bool changed = std::exchange(first_, false);
  alignas(inotify_event) char buf[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // EAGAIN: nothing more queued. Anything else means the queue can no longer be trusted.
      if (n == 0 || errno != EAGAIN) lost_ = true;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      inotify_event ev{};
      std::memcpy(&ev, buf + at, sizeof ev);
      const char* ev_name = buf + at + sizeof(inotify_event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev.len);
      if ((ev.mask & IN_Q_OVERFLOW) != 0) {
        changed = true;  // events were dropped while nobody asked; the queue is trustworthy again once drained
      } else if (ev.wd == dir_watch_) {
        if ((ev.mask & kFolderGone) != 0) lost_ = true;  // the name now leads elsewhere, or nowhere
        if (ev.len > 0 && name_ == ev_name) changed = true;
      } else {
        changed = true;  // the file followed through follow_file, written through whichever name
      }
    }
  }
  return changed || lost_;
}

void FileWatch::follow_file() {
  if (lost_) return;
  // A missing file is fine: its creation shows on the folder's watch.
  (void)::inotify_add_watch(fd_.get(), path_.c_str(), kFileEvents);
}

}  // namespace vtn::platform
