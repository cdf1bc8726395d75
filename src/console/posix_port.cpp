#include "console/posix_port.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

// WASI has no terminal control, so no input queue to flush, no signals, no locks and
// no dup2; the browser's WASI host cannot tell a path's kind (no stat of a path), and
// its files take writes alone.
#ifndef __wasi__
#include <sys/file.h>
#include <termios.h>
#include <csignal>
#define TESTG_HAS_TERMIOS 1
#define TESTG_HAS_SIGNALS 1
#define TESTG_HAS_LOCKS 1
#define TESTG_HAS_DUP2 1
#define TESTG_HAS_PATH_STATUS 1
#endif

namespace testg::console {

namespace {

// Opens /dev/null on standard input, output or error where it is closed, and tells
// whether it was: no file the run opens later (the record) takes the number of a
// standard stream, and nothing meant for one reaches another.
bool openWhereClosed(int fd) {
#ifdef TESTG_HAS_DUP2
  if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) return false;
  const int opened = ::open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
  // Descriptors are numbered from the lowest free one: a closed 0 is taken first.
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
  return true;
#else
  // A WASI host gives the module its three streams, and it opens no file of its own
  // that could take their numbers.
  static_cast<void>(fd);
  return false;
#endif
}

}  // namespace

PosixPort::PosixPort()
    : inputClosed_(openWhereClosed(0)),
      outputClosed_(openWhereClosed(1)),
      inputTerminal_(::isatty(0) == 1),
      outputTerminal_(::isatty(1) == 1) {
  static_cast<void>(openWhereClosed(2));
}

Port::ReadResult PosixPort::read(std::span<char> buffer) {
  // A standard input that was closed fails every read, as read(2) on it did.
  if (inputClosed_) return {true, 0};
  // A terminal in canonical mode delivers one line (or what was typed before Ctrl-D)
  // per read(2); lines typed ahead while it was in raw mode come in one read, and the
  // console takes them one at a time.
  if (inputTerminal_) {
    for (;;) {
      const ssize_t got = ::read(0, buffer.data(), buffer.size());
      if (got >= 0) return {false, static_cast<std::size_t>(got)};
      if (errno != EINTR) return {true, 0};
    }
  }
  // Anything else is gathered up to and including a line feed, a full buffer or the end
  // of input, so that a read is the same however the stream arrives in pieces.
  std::size_t count = 0;
  while (count < buffer.size()) {
    if (aheadStart_ == aheadEnd_) {
      const ssize_t got = ::read(0, ahead_.data(), ahead_.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        return {true, 0};
      }
      if (got == 0) break;  // end of input
      aheadStart_ = 0;
      aheadEnd_ = static_cast<std::size_t>(got);
    }
    // Hand out the look-ahead up to and including its first line feed, as far as the
    // buffer has room.
    const std::size_t available = std::min(aheadEnd_ - aheadStart_, buffer.size() - count);
    const char* from = ahead_.data() + aheadStart_;
    const void* lineFeed = std::memchr(from, '\n', available);
    const std::size_t taken = lineFeed != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) + 1
                                  : available;
    std::memcpy(buffer.data() + count, from, taken);
    aheadStart_ += taken;
    count += taken;
    if (lineFeed != nullptr) break;
  }
  return {false, count};
}

namespace {

// What a write that accepted nothing without an error reports in place of an errno.
constexpr int kNothingWritten = -1;

// Writes all of `bytes` to `fd`, going on after partial writes and interruptions.
// Returns 0 once every byte is written, otherwise the errno of the write that failed
// (kNothingWritten for a write that accepted nothing): the caller decides what it means.
int writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return kNothingWritten;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace

Port::WriteStatus PosixPort::write(std::string_view bytes) {
  // A standard output that was closed refuses every write, as write(2) on it did.
  switch (outputClosed_ ? EBADF : writeAll(1, bytes)) {
    case 0:
      return WriteStatus::ok;
    case ENOSPC:
    case EDQUOT:
      return WriteStatus::deviceFull;
    case EBADF:
    case EACCES:
    case EPERM:
      return WriteStatus::accessDenied;
    default:
      return WriteStatus::otherFailure;
  }
}

namespace {

#ifdef TESTG_HAS_SIGNALS
// While it lives, a write to the record raises no signal that ends the run: SIGPIPE (its
// reader gone) and SIGXFSZ (a file-size limit) are blocked, the write fails with EPIPE
// or EFBIG instead, and the signal it left pending is taken before they are unblocked.
// Standard output's writes are not covered: a closed pipe there still ends the run.
class RecordSignalsHeld {
 public:
  RecordSignalsHeld() {
    sigemptyset(&held_);
    sigaddset(&held_, SIGPIPE);
    sigaddset(&held_, SIGXFSZ);
    ::pthread_sigmask(SIG_BLOCK, &held_, &before_);
  }
  ~RecordSignalsHeld() {
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
      // One that was blocked before is the caller's to take.
      if (sigismember(&pending, signal) != 1 || sigismember(&before_, signal) == 1) continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal);
      const timespec now{};
      ::sigtimedwait(&one, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  RecordSignalsHeld(const RecordSignalsHeld&) = delete;
  RecordSignalsHeld& operator=(const RecordSignalsHeld&) = delete;
  RecordSignalsHeld(RecordSignalsHeld&&) = delete;
  RecordSignalsHeld& operator=(RecordSignalsHeld&&) = delete;

 private:
  sigset_t held_{};
  sigset_t before_{};
};
#else
struct RecordSignalsHeld {};
#endif

}  // namespace

namespace {

// The record's descriptor open as `flags` (O_APPEND and the rest added here), tried
// again when a signal interrupts the open; -1 with errno set when it fails.
int openForAppending(const char* path, int flags) {
  for (;;) {
    const int fd = ::open(path, flags | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

#ifdef TESTG_HAS_LOCKS
// While it lives, the record's descriptor holds an exclusive lock (flock), which every
// run of the program takes for each of its writes: two runs on one file never check its
// end or write at once, and on a pipe a line longer than the pipe writes whole is not
// mixed with another run's. A descriptor that cannot be locked is written without.
class RecordLocked {
 public:
  explicit RecordLocked(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        fd_ = -1;
        break;
      }
    }
  }
  ~RecordLocked() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }
  RecordLocked(const RecordLocked&) = delete;
  RecordLocked& operator=(const RecordLocked&) = delete;
  RecordLocked(RecordLocked&&) = delete;
  RecordLocked& operator=(RecordLocked&&) = delete;

 private:
  int fd_;
};
#else
struct RecordLocked {
  explicit RecordLocked(int /*fd*/) {}
};
#endif

}  // namespace

Port::RecordOpening PosixPort::openRecord(const char* path) {
  // Appended to, never truncated: a day's cycles can gather in one file. A regular file
  // (or one that is missing, and so made regular) is opened for reading too, so that
  // each write can see how the file ends on the descriptor it writes (no second open,
  // which a descriptor limit could refuse); where this run may only write, it is opened
  // for writing alone. Anything else is opened for writing alone, and without waiting,
  // so that a FIFO with no reader fails (ENXIO) instead of holding the run before its
  // banner (a FIFO opened for reading too would have a reader: this run).
#ifdef TESTG_HAS_PATH_STATUS
  struct stat named {};
  const bool regular = ::stat(path, &named) == 0 ? S_ISREG(named.st_mode) : errno == ENOENT;
  recordFd_ = regular ? openForAppending(path, O_RDWR) : -1;
#endif
  recordReadable_ = recordFd_ >= 0;
  if (recordFd_ < 0) recordFd_ = openForAppending(path, O_WRONLY | O_NONBLOCK);
  if (recordFd_ < 0) return {errno};
  struct stat record {};
  if (::fstat(recordFd_, &record) == 0 && recordReadable_ && !S_ISREG(record.st_mode)) {
    // Replaced by something else since the stat: opened again, as that.
    ::close(recordFd_);
    recordReadable_ = false;
    recordFd_ = openForAppending(path, O_WRONLY | O_NONBLOCK);
    if (recordFd_ < 0 || ::fstat(recordFd_, &record) != 0) record = {};
    if (recordFd_ < 0) return {errno};
  }
  const auto refuse = [&](RecordRefusal refusal) {
    ::close(recordFd_);
    recordFd_ = -1;
    return RecordOpening{0, refusal};
  };
  struct stat output {};
  if (::fstat(1, &output) == 0 && record.st_dev == output.st_dev && record.st_ino == output.st_ino) {
    return refuse(RecordRefusal::standardOutput);
  }
  if (::isatty(recordFd_) == 1) return refuse(RecordRefusal::terminal);
  // Its writes wait, as any write does, for a reader that is slow to take them.
  const int flags = ::fcntl(recordFd_, F_GETFL);
  if (flags >= 0) static_cast<void>(::fcntl(recordFd_, F_SETFL, flags & ~O_NONBLOCK));
  recordRegular_ = S_ISREG(record.st_mode);
  recordPath_ = path;
  return {};
}

bool PosixPort::recordEndsInFragment() const {
  struct stat record {};
  if (::fstat(recordFd_, &record) != 0) return false;
  if (record.st_size == 0) return false;
  // Where this run's own last line ended the file, the file ends with its line feed.
  if (record.st_size == recordOwnEnd_) return false;
  // The last byte, on the record's own descriptor or, where that only writes, on one
  // opened to read the same file (which a file's permissions or a descriptor limit may
  // refuse): a file whose end cannot be read is taken to end in a fragment.
  const int fd =
      recordReadable_ ? recordFd_ : ::open(recordPath_, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return true;
  char last = '\n';
  struct stat opened {};
  const bool known = ::fstat(fd, &opened) == 0 && opened.st_dev == record.st_dev &&
                     opened.st_ino == record.st_ino && ::pread(fd, &last, 1, record.st_size - 1) == 1;
  if (fd != recordFd_) ::close(fd);
  return !known || last != '\n';
}

Port::RecordWrite PosixPort::appendRecord(std::string_view line) {
  [[maybe_unused]] const RecordSignalsHeld held;  // nothing to hold where there are no signals
  [[maybe_unused]] const RecordLocked locked(recordFd_);
  // A file's end is read under the lock, so that no other run's write is half done.
  // The line feed and the line in one write (writev), as one line's bytes are.
  static char lineFeed = '\n';
  std::array<iovec, 2> parts{{{&lineFeed, 1}, {const_cast<char*>(line.data()), line.size()}}};
  const bool below = recordRegular_ && recordEndsInFragment();
  const std::span<const iovec> written = std::span(parts).subspan(below ? 0 : 1);
  const std::size_t size = line.size() + (below ? 1 : 0);
  for (;;) {
    const ssize_t put = ::writev(recordFd_, written.data(), static_cast<int>(written.size()));
    if (put >= 0) {
      struct stat record {};
      if (recordRegular_ && ::fstat(recordFd_, &record) == 0) recordOwnEnd_ = record.st_size;
      return {0, static_cast<std::size_t>(put), size};
    }
    // Interrupted before a byte was written: nothing to undo, the write is tried again.
    if (errno != EINTR) return {errno, 0, size};
  }
}

namespace {

// SOURCE_DATE_EPOCH as whole seconds from 0 to the end of year 9999, or -1 when it is
// not set or is anything else.
std::int64_t fixedClock() {
  constexpr std::int64_t kLastSecond = 253402300799;  // 9999-12-31T23:59:59Z
  // The run is one thread, and nothing sets the environment.
  const char* text = std::getenv("SOURCE_DATE_EPOCH");  // NOLINT(concurrency-mt-unsafe)
  if (text == nullptr || *text == '\0') return -1;
  std::int64_t seconds = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return -1;
    seconds = seconds * 10 + (*text - '0');
    if (seconds > kLastSecond) return -1;
  }
  return seconds;
}

}  // namespace

Port::Time PosixPort::now() {
  const std::int64_t fixed = fixedClock();
  if (fixed >= 0) return {fixed, 0, true};
  timespec time{};
  if (::clock_gettime(CLOCK_REALTIME, &time) != 0) return {};
  return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int32_t>(time.tv_nsec), false};
}

std::uint32_t PosixPort::randomBits() {
  std::uint32_t bits = 0;
  if (::getentropy(&bits, sizeof bits) != 0) return 0;
  return bits;
}

// Failures on standard error are ignored.
void PosixPort::writeError(std::string_view bytes) { static_cast<void>(writeAll(2, bytes)); }

void PosixPort::discardTypedAhead() {
#ifdef TESTG_HAS_TERMIOS
  static_cast<void>(::tcflush(0, TCIFLUSH));
#endif
}

void PosixPort::exit(int status) { ::_exit(status); }

}  // namespace testg::console
