#pragma once

// The recording of one run on its port, as record_session writes it and floor reads
// it: a sequence of events, each a tag byte and a 32-bit native-endian number, a write
// followed by its bytes.

#include <cstdint>

namespace testg::bench {

enum class EventTag : char {
  read = 'R',        // number: the buffer size asked for
  write = 'W',       // number: byte count, then the bytes to standard output
  writeError = 'E',  // number: byte count, then the bytes to standard error
  exit = 'X',        // number: the exit status
};

using EventNumber = std::uint32_t;

}  // namespace testg::bench
