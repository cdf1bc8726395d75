#pragma once

// Runs input statements against a console in memory and tells how each one ended: a
// value, the variable left unchanged, or the run ended with a statement failure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/memory_port.h"

namespace testg::console::testing {

// The failure code of an ended run, read from its report on standard error
// ("run-time error F6101: READ(CON)"); nothing if the report is not of that form.
inline std::optional<int> reportedReadFailure(const MemoryPort& port) {
  const std::string_view err = port.err();
  const std::string_view lead = "run-time error F";
  const std::size_t at = err.find(lead);
  if (at == std::string_view::npos || err.size() < at + lead.size() + 4) return std::nullopt;
  const std::string_view code = err.substr(at + lead.size(), 4);
  if (err.substr(at + lead.size() + 4, 11) != ": READ(CON)") return std::nullopt;
  int value = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Standard input and standard output one terminal, that delivers one line per read.
inline constexpr MemoryPortOptions kOneTerminal{.inputTerminal = true, .outputTerminal = true};

// A console over `input`, with the input statements of a run.
class Console {
 public:
  explicit Console(std::string_view input, MemoryPortOptions options = {})
      : port_(input, options), out_(port_), in_(out_) {}

  MemoryPort& port() { return port_; }
  ConsoleOut& out() { return out_; }
  ConsoleIn& in() { return in_; }

  // Runs one statement; false when it ended the run, with `failure` then holding the
  // reported code (0 when the report was missing or malformed, or the status not 1).
  template <typename Statement>
  bool run(Statement statement) {
    try {
      statement(in_);
      return true;
    } catch (const MemoryPort::RunEnded& ended) {
      failure = ended.status == 1 ? reportedReadFailure(port_).value_or(0) : 0;
      return false;
    }
  }

  int failure = -1;

 private:
  MemoryPort port_;
  ConsoleOut out_;
  ConsoleIn in_;
};

}  // namespace testg::console::testing
