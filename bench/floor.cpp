// The floor for the throughput figure: replays a recording of testg's run through the
// same port, so standard input is read with the same reads and standard output gets
// the same bytes in the same writes, and nothing at all is computed in between.
//
//   floor RECORDING < session.in > out
//   floor --load-only RECORDING      (only maps the recording: its share of the time)

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/posix_port.h"
#include "recording.h"

namespace {

using testg::bench::EventNumber;
using testg::bench::EventTag;

}  // namespace

int main(int argc, char** argv) {
  const bool loadOnly = argc == 3 && std::strcmp(argv[1], "--load-only") == 0;
  if (argc != 2 && !loadOnly) {
    std::fputs("usage: floor [--load-only] RECORDING\n", stderr);
    return 2;
  }
  const int fd = ::open(argv[argc - 1], O_RDONLY);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size == 0) {
    std::fprintf(stderr, "floor: cannot read %s\n", argv[argc - 1]);
    return 2;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // Mapped and faulted in at once: the writes below go straight from the mapping.
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (mapped == MAP_FAILED) {
    std::fprintf(stderr, "floor: cannot map %s\n", argv[argc - 1]);
    return 2;
  }
  if (loadOnly) return 0;

  testg::console::PosixPort port;
  char record[4096];
  const char* at = static_cast<const char*>(mapped);
  const char* const end = at + size;
  while (at < end) {
    const auto tag = static_cast<EventTag>(*at++);
    EventNumber number = 0;
    std::memcpy(&number, at, sizeof number);
    at += sizeof number;
    switch (tag) {
      case EventTag::read:
        if (number > sizeof record) {
          std::fputs("floor: a read larger than the floor's buffer\n", stderr);
          return 2;
        }
        static_cast<void>(port.read(std::span<char>(record, number)));
        break;
      case EventTag::write:
        static_cast<void>(port.write(std::string_view(at, number)));
        at += number;
        break;
      case EventTag::writeError:
        port.writeError(std::string_view(at, number));
        at += number;
        break;
      case EventTag::exit:
        port.exit(static_cast<int>(number));
    }
  }
  std::fputs("floor: the recording has no exit\n", stderr);
  return 2;
}
