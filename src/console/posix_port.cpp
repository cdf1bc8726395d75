#include "console/posix_port.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// WASI has no terminal control, so no input queue to flush, and no signals.
#ifndef __wasi__
#include <termios.h>
#include <csignal>
#define TESTG_HAS_TERMIOS 1
#define TESTG_HAS_SIGNALS 1
#endif

namespace testg::console {

PosixPort::PosixPort() : inputTerminal_(::isatty(0) == 1), outputTerminal_(::isatty(1) == 1) {}

Port::ReadResult PosixPort::read(std::span<char> buffer) {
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
  switch (writeAll(1, bytes)) {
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

// Whether the file at `path`, the record file whose status is `record`, ends with a
// line feed. A file that cannot be read is taken to end with one.
bool endsWithLineFeed(const char* path, const struct stat& record) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;
  bool lineFeed = true;
  struct stat opened {};
  // The same file, unless it was replaced since the record's open.
  if (::fstat(fd, &opened) == 0 && opened.st_dev == record.st_dev && opened.st_ino == record.st_ino &&
      opened.st_size > 0) {
    char last = '\n';
    if (::pread(fd, &last, 1, opened.st_size - 1) == 1) lineFeed = last == '\n';
  }
  ::close(fd);
  return lineFeed;
}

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

Port::RecordOpening PosixPort::openRecord(const char* path) {
  // Appended to, never truncated: a day's cycles can gather in one file. Opened without
  // waiting, so that a FIFO with no reader fails (ENXIO) instead of holding the run
  // before its banner.
  for (;;) {
    recordFd_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (recordFd_ >= 0) break;
    if (errno != EINTR) return {errno};
  }
  struct stat record {};
  struct stat output {};
  const bool known = ::fstat(recordFd_, &record) == 0;
  if (known && ::fstat(1, &output) == 0 && record.st_dev == output.st_dev && record.st_ino == output.st_ino) {
    ::close(recordFd_);
    recordFd_ = -1;
    return {0, true};
  }
  // Its writes wait, as any write does, for a reader that is slow to take them.
  const int flags = ::fcntl(recordFd_, F_GETFL);
  if (flags >= 0) static_cast<void>(::fcntl(recordFd_, F_SETFL, flags & ~O_NONBLOCK));
  const bool fragment =
      known && S_ISREG(record.st_mode) && record.st_size > 0 && !endsWithLineFeed(path, record);
  return {0, false, fragment};
}

Port::RecordWrite PosixPort::appendRecord(std::string_view bytes) {
  [[maybe_unused]] const RecordSignalsHeld held;  // nothing to hold where there are no signals
  for (;;) {
    const ssize_t put = ::write(recordFd_, bytes.data(), bytes.size());
    if (put >= 0) return {0, static_cast<std::size_t>(put)};
    // Interrupted before a byte was written: nothing to undo, the write is tried again.
    if (errno != EINTR) return {errno, 0};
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
