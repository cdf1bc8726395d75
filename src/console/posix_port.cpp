#include "console/posix_port.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace testg::console {

PosixPort::PosixPort() : terminal_(::isatty(0) == 1 && ::isatty(1) == 1) {}

Port::ReadResult PosixPort::read(std::span<char> buffer) {
  std::size_t count = 0;
  while (count < buffer.size()) {
    const ssize_t got = ::read(0, buffer.data() + count, buffer.size() - count);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {true, 0};
    }
    if (got == 0) break;  // end of input
    count += static_cast<std::size_t>(got);
    // A terminal delivers one line per read; anything else is gathered up to a line
    // feed so that how a pipe splits the stream never matters.
    if (terminal_ || buffer[count - 1] == '\n') break;
  }
  return {false, count};
}

Port::WriteStatus PosixPort::write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(1, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      switch (errno) {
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
    done += static_cast<std::size_t>(put);
  }
  return WriteStatus::ok;
}

void PosixPort::writeError(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(2, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

void PosixPort::exit(int status) { ::_exit(status); }

}  // namespace testg::console
