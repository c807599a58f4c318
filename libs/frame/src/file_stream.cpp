/*
 * Reads a file on a thread of its own into a bounded queue and serves it as a pollable
 * GInputStream. ReadAhead owns the descriptor, the thread, the queue and an eventfd; under one
 * mutex read_file fills the queue and take empties it, for blocking and non-blocking reads alike.
 * The GObject type below it forwards GIO's calls to take. A refused non-blocking read clears the
 * eventfd and may leave a pace wait behind, which create_source turns into a timer, so the source
 * has to be created after the refusal.
 */
#include "file_stream.h"

#include "pacer.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vtn::frame {
namespace {

// Size of one disk read, and the room that must be free before the next one starts.
constexpr std::size_t kPiece = std::size_t{1} * 1024 * 1024;

// This process's resident size, in bytes (0 when it cannot be read).
std::size_t resident_bytes() {
  // The first two fields of statm count pages, so the second is scaled: 25600 resident pages of
  // 4096 bytes give 104857600.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// What the reading thread and the stream share.
class ReadAhead {
 public:
  explicit ReadAhead(int fd) : fd_(fd), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    thread_ = std::thread([this] { read_file(); });
  }
  ~ReadAhead() {
    {
      // Set under the mutex, or the reader could test the flag, miss the notify and sleep on, and
      // the join below would hang.
      std::scoped_lock lock(mutex_);
      closed_ = true;
    }
    room_.notify_all();
    // A disk read in progress is waited for here. The descriptors are closed only after the join,
    // because the reader uses both.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    if (wake_ >= 0) ::close(wake_);
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Readable while there are bytes to take, or the end or an error to report.
  int wake_fd() const { return wake_; }

  bool ready() {
    std::scoped_lock lock(mutex_);
    return ready_locked();
  }

  // How long the last refusal asked to wait for the pace; zero when it waited for data.
  Pacer::Clock::duration pace_wait() {
    std::scoped_lock lock(mutex_);
    return pace_wait_;
  }

  // Up to `count` bytes into `out`: their number, 0 at the end, -1 with `error` set. Without `wait`, a
  // G_IO_ERROR_WOULD_BLOCK error when nothing has been read ahead yet.
  gssize take(void* out, std::size_t count, bool wait, GError** error) {
    std::unique_lock lock(mutex_);
    if (wait) {
      data_.wait(lock, [this] { return ready_locked(); });
    } else if (!ready_locked()) {
      // Cleared under the mutex the reader signals under, so a piece queued after this check makes
      // the eventfd readable again and no wakeup is lost.
      drain_wake();
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "no data read ahead yet");
      return -1;
    } else if (!pieces_.empty()) {
      // WebKit takes as fast as it is given and queues the rest for the page here: keep its pace.
      const auto now = Pacer::Clock::now();
      // Made at the first non-blocking read that finds data, so the wait for the first piece is
      // not part of its time.
      if (!pacer_) pacer_.emplace(PacerOptions{}, now, resident_bytes());
      pace_wait_ = pacer_->wait_for(count, now);
      if (pace_wait_ > Pacer::Clock::duration::zero()) {
        // Data is queued here, so an eventfd left readable would wake the poller at once, over and
        // over; the timer from create_source brings the retry instead.
        drain_wake();
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "paced");
        return -1;
      }
    }
    // The queue is looked at before the failure and the end, so bytes read ahead of either are
    // still delivered first.
    if (pieces_.empty()) {
      if (!failure_.empty()) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, failure_.c_str());
        return -1;
      }
      return 0;  // the end
    }
    auto* to = static_cast<std::uint8_t*>(out);
    std::size_t given = 0;
    // Copies across pieces: for 8192 bytes with 3000 left in front, it takes 3000, drops that
    // piece and takes 5192 from the next. With no next piece the read is simply short.
    while (given < count && !pieces_.empty()) {
      std::vector<std::uint8_t>& front = pieces_.front();
      const std::size_t n = std::min(count - given, front.size() - front_offset_);
      std::memcpy(to + given, front.data() + front_offset_, n);
      given += n;
      front_offset_ += n;
      if (front_offset_ == front.size()) {
        // A piece counts in full until its last byte is taken, so room for the reader opens a
        // whole piece at a time.
        buffered_ -= front.size();
        pieces_.pop_front();
        front_offset_ = 0;
      }
    }
    // Only paced reads are counted, and /proc is read again only when sent returns true.
    if (!wait && pacer_ && pacer_->sent(given)) pacer_->resized(resident_bytes());
    lock.unlock();
    room_.notify_one();
    return static_cast<gssize>(given);
  }

 private:
  bool ready_locked() const { return !pieces_.empty() || at_end_ || !failure_.empty(); }

  // One read resets the eventfd's counter however many signals were added; when it is already zero
  // the non-blocking read fails, which is harmless.
  void drain_wake() {
    std::uint64_t count = 0;
    if (wake_ >= 0) (void)!::read(wake_, &count, sizeof count);
  }
  void signal_locked() {
    const std::uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
    data_.notify_all();
  }

  void read_file() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        // With exactly 7 MiB queued another piece fits the 8 MiB limit; with one byte more the
        // reader waits.
        room_.wait(lock, [this] { return closed_ || buffered_ + kPiece <= kFileReadAheadBytes; });
        if (closed_) return;
      }
      // Allocated and filled without the mutex, so take can go on serving queued pieces while the
      // disk is slow.
      std::vector<std::uint8_t> piece(kPiece);
      ssize_t n;
      do {
        n = ::read(fd_, piece.data(), piece.size());
      } while (n < 0 && errno == EINTR);
      std::scoped_lock lock(mutex_);
      if (n < 0) {
        failure_ = std::string("cannot read the file: ") + std::strerror(errno);
      } else if (n == 0) {
        at_end_ = true;
      } else {
        piece.resize(static_cast<std::size_t>(n));
        buffered_ += piece.size();
        pieces_.push_back(std::move(piece));
      }
      signal_locked();
      // The end or failure stays recorded after the thread leaves, so later takes get the same
      // answer.
      if (n <= 0) return;
    }
  }

  int fd_;
  int wake_;
  std::mutex mutex_;
  std::condition_variable room_;  // the reader waits for room in the buffer
  std::condition_variable data_;  // a blocking read waits for data
  std::deque<std::vector<std::uint8_t>> pieces_;
  // Bytes of the front piece already given out; back to 0 whenever that piece is dropped.
  std::size_t front_offset_ = 0;
  std::size_t buffered_ = 0;
  bool at_end_ = false;
  bool closed_ = false;
  std::string failure_;
  std::optional<Pacer> pacer_;  // from the first non-blocking read, on the window thread
  Pacer::Clock::duration pace_wait_{};
  std::thread thread_;  // last: started once everything above exists
};

// ---- the GInputStream ----

struct ReadAheadStream {
  GInputStream parent;
  // Owned. Null after closing, when reads return 0 as at the end.
  ReadAhead* read_ahead;
};
struct ReadAheadStreamClass {
  GInputStreamClass parent_class;
};

void read_ahead_stream_pollable_init(GPollableInputStreamInterface* iface);

G_DEFINE_TYPE_WITH_CODE(ReadAheadStream, read_ahead_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, read_ahead_stream_pollable_init))

ReadAhead* read_ahead_of(gpointer stream) { return reinterpret_cast<ReadAheadStream*>(stream)->read_ahead; }

gssize read_blocking(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  ReadAhead* r = read_ahead_of(stream);
  return r ? r->take(buffer, count, true, error) : 0;
}

gboolean close_stream(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<ReadAheadStream*>(stream);
  // Joins the reading thread. The null left behind keeps finalize_stream from deleting it a second
  // time.
  delete std::exchange(self->read_ahead, nullptr);
  return TRUE;
}

void finalize_stream(GObject* object) {
  auto* self = reinterpret_cast<ReadAheadStream*>(object);
  delete std::exchange(self->read_ahead, nullptr);
  G_OBJECT_CLASS(read_ahead_stream_parent_class)->finalize(object);
}

gboolean can_poll(GPollableInputStream*) { return TRUE; }

gboolean is_readable(GPollableInputStream* stream) {
  ReadAhead* r = read_ahead_of(stream);
  return !r || r->ready();
}

// The source fires when either child does: the eventfd for new data, the end or an error, the
// timer for the pace. The dummy callbacks let the children wake their parent without doing work
// themselves.
GSource* create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  GSource* source = g_pollable_source_new_full(stream, nullptr, cancellable);
  ReadAhead* r = read_ahead_of(stream);
  if (r && r->wake_fd() >= 0) {
    GSource* wake = g_unix_fd_source_new(r->wake_fd(), G_IO_IN);
    g_source_set_dummy_callback(wake);
    g_source_add_child_source(source, wake);
    g_source_unref(wake);
  }
  if (const auto wait = r ? r->pace_wait() : Pacer::Clock::duration::zero(); wait > Pacer::Clock::duration::zero()) {
    // Rounded up, so the timer does not fire before the pace allows: 2.3 ms becomes 3 ms.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(ms, 1)));
    g_source_set_dummy_callback(timer);
    g_source_add_child_source(source, timer);
    g_source_unref(timer);
  }
  return source;
}

gssize read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
  ReadAhead* r = read_ahead_of(stream);
  return r ? r->take(buffer, count, false, error) : 0;
}

void read_ahead_stream_pollable_init(GPollableInputStreamInterface* iface) {
  iface->can_poll = can_poll;
  iface->is_readable = is_readable;
  iface->create_source = create_source;
  iface->read_nonblocking = read_nonblocking;
}

void read_ahead_stream_class_init(ReadAheadStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize_stream;
  G_INPUT_STREAM_CLASS(klass)->read_fn = read_blocking;
  G_INPUT_STREAM_CLASS(klass)->close_fn = close_stream;
}

void read_ahead_stream_init(ReadAheadStream* self) { self->read_ahead = nullptr; }

}  // namespace

GInputStream* read_ahead_file_stream(int fd) {
  auto* stream = static_cast<ReadAheadStream*>(g_object_new(read_ahead_stream_get_type(), nullptr));
  // From here the stream owns the descriptor, and reading starts at once, before anyone asks for
  // data.
  stream->read_ahead = new ReadAhead(fd);
  return G_INPUT_STREAM(stream);
}

}  // namespace vtn::frame
