// Runs many sessions through the dialogue in one process: for each BASE.in, one run in
// memory (MemoryPort) with that file's bytes as its standard input and a record, its
// standard output and error written to BASE.NAME.out and BASE.NAME.err, its exit status
// to BASE.NAME.status and its record to BASE.NAME.record: the files that one process of
// `testg --record BASE.NAME.record` per session gives with the file as its input. The
// record's clock stands at TESTG_SESSIONS_CLOCK (whole seconds since 1970, as
// SOURCE_DATE_EPOCH sets the program's), at 0 when that is not set. Under an emulator
// this starts the emulator once for many sessions instead of once each
// (web/run-sessions.mjs does the same for testg.wasm).
//
// Usage: run_sessions NAME BASE.in...

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "console/memory_port.h"
#include "dialogue/dialogue.h"

namespace {

using testg::console::MemoryPort;

bool writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() < 2) {
    static_cast<void>(std::fputs("usage: run_sessions NAME BASE.in...\n", stderr));
    return 2;
  }
  const std::string name = arguments[1];
  testg::console::Port::Time clock{0, 0, true};
  // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread, and nothing sets the environment.
  if (const char* seconds = std::getenv("TESTG_SESSIONS_CLOCK"))
    clock.seconds = std::strtoll(seconds, nullptr, 10);
  for (const char* input : arguments.subspan(2)) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      static_cast<void>(std::fprintf(stderr, "run_sessions: cannot read %s\n", input));
      return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string base = input;
    if (base.ends_with(".in")) base.resize(base.size() - 3);

    MemoryPort port(text);
    port.setTime(clock);
    const std::string record = base + "." + name + ".record";
    int status = -1;
    try {
      testg::dialogue::runDialogue(port, record.c_str());
    } catch (const MemoryPort::RunEnded& ended) {
      status = ended.status;
    }
    // The status last: a session with a status has all four files.
    if (!writeFile(base + "." + name + ".out", port.out()) ||
        !writeFile(base + "." + name + ".err", port.err()) || !writeFile(record, port.record()) ||
        !writeFile(base + "." + name + ".status", std::to_string(status) + "\n")) {
      static_cast<void>(std::fprintf(stderr, "run_sessions: cannot write the outputs of %s\n", input));
      return 1;
    }
  }
  return 0;
}
