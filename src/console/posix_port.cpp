#include "console/posix_port.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

// WASI has no terminal control, so no input queue to flush.
#ifndef __wasi__
#include <termios.h>
#define TESTG_HAS_TERMIOS 1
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

int PosixPort::openRecord(const char* path) {
  // Appended to, never truncated: a day's cycles can gather in one file.
  for (;;) {
    recordFd_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (recordFd_ >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int PosixPort::appendRecord(std::string_view bytes) {
  const int failure = writeAll(recordFd_, bytes);
  return failure == kNothingWritten ? ENOSPC : failure;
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
