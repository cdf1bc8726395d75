// One whole run per input: the bytes after the mode byte are the run's standard input,
// read in memory, and the run's end comes back here as MemoryPort::RunEnded. Beyond
// "no crash", every run must end in exactly one of its three ends with the report that
// end writes, and every line on standard output must be a line the screen can show.
// Every run keeps its record: each line must parse, every real be a JSON real whose
// screen text is the screen's editing of it, the cycles be those the screen completed,
// and their summaries and estimates the screen's lines.
//
// The mode byte (the first byte of the input):
//   bit 0      standard input is a terminal;
//   bits 1..3  0 to 3: no failure; 4: standard output full; 5: standard output refused;
//              6: standard output fails in another way; 7: standard input fails;
//   bit 6      with bit 0: standard output is redirected, so input alone is a terminal;
//              without bit 0 it has no meaning (neither stream is a terminal);
//   bit 7      with bit 0: the lines were typed ahead, and every read of the terminal
//              returns as many of them as the buffer holds; without bit 0 no meaning.
// With a failure, the second byte is the number of writes (or reads) that succeed
// before every later one fails. In the corpus, '0' (0x30) starts a session typed into
// redirected input, '1' (0x31) one typed at a terminal, 'q' (0x71) one typed at a terminal
// with standard output redirected, and the fail_* sessions start
// with '8' (output full), ':' (output refused), '<' (other output failure) or '>'
// (input fails), each followed by its count; the typed_ahead sessions start with 0x81 or
// 0xC1, the bytes of '1' and 'q' with bit 7 in place of bits 4 and 5.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "console/console.h"
#include "console/memory_port.h"
#include "console/port.h"
#include "dialogue/dialogue.h"

namespace {

using testg::console::ForwardingPort;
using testg::console::MemoryPort;
using testg::console::Port;

[[noreturn]] void finding(const char* what, std::string_view detail = {}) {
  static_cast<void>(std::fprintf(stderr, "\nfuzz_session: %s\n", what));
  if (!detail.empty()) {
    static_cast<void>(
        std::fprintf(stderr, "---\n%.*s\n---\n", static_cast<int>(detail.size()), detail.data()));
  }
  __builtin_trap();
}

enum class Failure : std::uint8_t { none, outputFull, outputRefused, outputOther, input };

struct Mode {
  bool terminal = false;        // standard input is a terminal
  bool outputTerminal = false;  // so is standard output: one shared console
  bool typedAhead = false;      // the terminal's reads hold several lines
  Failure failure = Failure::none;
  std::size_t okCount = 0;  // operations that succeed before the failure
};

// A MemoryPort whose standard output or standard input starts failing after a given
// number of operations: the console sees the same port interface as ever.
class FailingPort final : public ForwardingPort {
 public:
  FailingPort(std::string_view input, const Mode& mode)
      : ForwardingPort(input, {.inputTerminal = mode.terminal,
                               .outputTerminal = mode.outputTerminal,
                               .typedAhead = mode.typedAhead}),
        mode_(mode) {}

  ReadResult read(std::span<char> buffer) override {
    if (mode_.failure == Failure::input && reads_++ == mode_.okCount) memory().failReads();
    return ForwardingPort::read(buffer);
  }

  WriteStatus write(std::string_view bytes) override {
    if (writes_++ == mode_.okCount) {
      switch (mode_.failure) {
        case Failure::outputFull:
          memory().failWrites(WriteStatus::deviceFull);
          break;
        case Failure::outputRefused:
          memory().failWrites(WriteStatus::accessDenied);
          break;
        case Failure::outputOther:
          memory().failWrites(WriteStatus::otherFailure);
          break;
        case Failure::none:
        case Failure::input:
          break;
      }
    }
    return ForwardingPort::write(bytes);
  }

  void writeError(std::string_view bytes) override {
    if (exits_ != 0) finding("standard error written after the end of the run");
    ForwardingPort::writeError(bytes);
  }

  [[noreturn]] void exit(int status) override {
    if (++exits_ != 1) finding("the run ended twice");
    ForwardingPort::exit(status);
  }

 private:
  Mode mode_;
  std::size_t reads_ = 0;
  std::size_t writes_ = 0;
  int exits_ = 0;
};

// ---------------------------------------------------------------- the allowed reports

enum class Raised : std::uint8_t { byInput, byTerminalInput, byFailedRead, byFullOutput, byRefusedOutput };

struct StatementReport {
  const char* code;
  const char* text;
  Raised raised;
};

// The statement failures with their messages, and what can raise each of them here.
constexpr std::array<StatementReport, 15> kStatementReports{{
    {"F6100", "INTEGER overflow on input", Raised::byInput},
    {"F6101", "invalid INTEGER", Raised::byInput},
    {"F6302", "multiple radix specifiers", Raised::byInput},
    {"F6303", "illegal radix specifier", Raised::byInput},
    {"F6102", "REAL indefinite ( uninitialized or previous error )", Raised::byInput},
    {"F6103", "invalid REAL", Raised::byInput},
    {"F6104", "REAL math overflow", Raised::byInput},
    {"F6502", "positive integer expected in repeat field", Raised::byInput},
    {"F6503", "multiple repeat field", Raised::byInput},
    {"F6504", "invalid number in input", Raised::byInput},
    {"F6501", "end of file encountered", Raised::byInput},
    {"F6407", "terminal buffer overflow", Raised::byTerminalInput},
    {"F6500", "file not open for reading or file locked", Raised::byFailedRead},
    {"F6422", "no space left on device", Raised::byFullOutput},
    {"F6421", "file read-only or locked against writing", Raised::byRefusedOutput},
}};

constexpr std::string_view kOverflowReport =
    "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n";

bool possible(Raised raised, const Mode& mode) {
  switch (raised) {
    case Raised::byInput:
      return true;
    case Raised::byTerminalInput:
      return mode.terminal;
    case Raised::byFailedRead:
      return mode.failure == Failure::input;
    case Raised::byFullOutput:
      return mode.failure == Failure::outputFull;
    case Raised::byRefusedOutput:
      return mode.failure == Failure::outputRefused;
  }
  return false;
}

std::string statementReport(const StatementReport& report) {
  const bool write = report.raised == Raised::byFullOutput || report.raised == Raised::byRefusedOutput;
  return std::string("\r\nrun-time error ") + report.code + (write ? ": WRITE(" : ": READ(") + "CON)\r\n- " +
         report.text + "\r\n";
}

bool isAllowedStatementReport(std::string_view err, const Mode& mode) {
  return std::ranges::any_of(kStatementReports, [&](const StatementReport& report) {
    return possible(report.raised, mode) && err == statementReport(report);
  });
}

// ---------------------------------------------------------------- the checks

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kLongestLine = 59;  // a 35-character label and a double
// The first banner line (56 blanks), and the normal end: the 36-blank line after the closing
// question, the stop message and one empty line.
constexpr std::string_view kFirstBannerLine = "                                                        ";
constexpr std::string_view kNormalEnd =
    "                                    \r\nStop - Program terminated.\r\n\r\n";

// Standard output splits on CR LF into lines of printable characters, none wider than
// the longest line of the dialogue.
void checkLines(std::string_view out) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = out.find(kLineEnd, start);
    const std::string_view line =
        out.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.size() > kLongestLine) finding("an output line is longer than 59 characters", line);
    for (const char c : line) {
      if (c == '\r' || c == '\n') finding("a carriage return or line feed outside a line end", line);
      if (c < ' ' || c > '~') finding("a character that is not printable ASCII", line);
    }
    if (end == std::string_view::npos) break;
    start = end + kLineEnd.size();
  }
}

void checkEnd(const FailingPort& port, const Mode& mode, int status) {
  const std::string& out = port.memory().out();
  const std::string& err = port.memory().err();
  const bool outputFails = mode.failure == Failure::outputFull || mode.failure == Failure::outputRefused ||
                           mode.failure == Failure::outputOther;
  switch (status) {
    case 0:
      if (!err.empty()) finding("a normal end wrote to standard error", err);
      if (!outputFails && !out.ends_with(kNormalEnd)) {
        finding("a normal end without the 36-blank line, the stop message and an empty line",
                out.substr(out.size() > 200 ? out.size() - 200 : 0));
      }
      break;
    case 1:
      if (!isAllowedStatementReport(err, mode)) {
        finding("status 1 without a statement-failure report this run can raise", err);
      }
      break;
    case 132:
      if (err != kOverflowReport) finding("status 132 without the overflow report", err);
      break;
    default:
      finding("an exit status other than 0, 1 and 132");
  }
  if (!outputFails && !out.starts_with(kFirstBannerLine)) {
    finding("standard output does not begin with the banner", out.substr(0, 80));
  }
  checkLines(out);
  if (mode.terminal && !port.memory().unread().empty()) {
    finding("input typed ahead at the terminal was left for the next program", port.memory().unread());
  }
}

Mode modeOf(std::span<const std::uint8_t>& data) {
  Mode mode;
  if (data.empty()) return mode;
  const std::uint8_t byte = data[0];
  data = data.subspan(1);
  mode.terminal = (byte & 1U) != 0;
  mode.outputTerminal = mode.terminal && (byte & 0x40U) == 0;
  mode.typedAhead = mode.terminal && (byte & 0x80U) != 0;
  switch ((byte >> 1U) & 7U) {
    case 4:
      mode.failure = Failure::outputFull;
      break;
    case 5:
      mode.failure = Failure::outputRefused;
      break;
    case 6:
      mode.failure = Failure::outputOther;
      break;
    case 7:
      mode.failure = Failure::input;
      break;
    default:
      mode.failure = Failure::none;
      break;
  }
  if (mode.failure != Failure::none && !data.empty()) {
    mode.okCount = data[0];
    data = data.subspan(1);
  }
  return mode;
}

// ---------------------------------------------------------------- the record

using Json = nlohmann::json;

constexpr const char* kRecordPath = "fuzz.jsonl";

// A number or an observation of the record: its value a JSON real, its screen text the
// screen's editing of that value; and so for every one inside `json`.
void checkReals(const Json& json) {
  if (json.is_object() && json.contains("screen")) {
    const Json& value = json.at("value");
    if (!value.is_number_float()) finding("a real of the record is not a JSON real", json.dump());
    const std::string screen = json.at("screen").get<std::string>();
    if (screen != testg::console::editReal(value.get<double>(), testg::console::kDoubleFormat).view()) {
      finding("a screen text of the record is not the screen's editing of its value", json.dump());
    }
    return;
  }
  if (json.is_structured()) {
    for (const Json& item : json) checkReals(item);
  }
}

// A double as the screen prints it: its text at the right of 24 columns.
std::string field(const Json& number) {
  const std::string screen = number.at("screen").get<std::string>();
  return std::string(24 - std::min<std::size_t>(24, screen.size()), ' ') + screen;
}

std::size_t countOf(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void checkRecord(const FailingPort& port, const Mode& mode) {
  const std::string& record = port.memory().record();
  const std::string& out = port.memory().out();
  const bool outputWhole = mode.failure == Failure::none || mode.failure == Failure::input;
  std::size_t cycles = 0;
  std::size_t screenAt = 0;
  std::string run;
  std::size_t start = 0;
  for (std::size_t end; (end = record.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view text(record.data() + start, end - start);
    Json line;
    try {
      line = Json::parse(text);
    } catch (const Json::exception& error) {
      finding("a record line does not parse", std::string(error.what()) + "\n" + std::string(text));
    }
    ++cycles;
    if (line.at("format") != "testg-record/3") finding("a record line of another format", text);
    if (line.at("cycle") != cycles) finding("the record's cycles are not numbered 1, 2, ...", text);
    if (cycles == 1) run = line.at("run").get<std::string>();
    if (line.at("run") != run) finding("one run's lines name two runs", text);
    checkReals(line);
    if (!outputWhole) continue;
    // The cycle's summary report on the screen, after the cycle before it, and the
    // estimate below it.
    const Json& summary = line.at("summary");
    const std::string mean = "               MEDIA...........M = " + field(summary.at("M"));
    const std::size_t reportAt = out.find(mean, screenAt);
    if (reportAt == std::string::npos) finding("a recorded cycle's mean is not on the screen", text);
    for (const auto& [label, key] : {std::pair{"            VARIANZA.........VAR = ", "VAR"},
                                     std::pair{"ERRORE QUADRATICO MEDIO....E.Q.M.= ", "EQM"},
                                     std::pair{"E.Q.M. DELLA MEDIA.......E.Q.M.M.= ", "EQMM"}}) {
      if (out.find(label + field(summary.at(key)), reportAt) == std::string::npos) {
        finding("a recorded cycle's summary is not on the screen", text);
      }
    }
    const Json& estimate = line.at("estimate");
    if (!estimate.is_null() && out.find(field(estimate.at("M")) + " +/-" + field(estimate.at("EQMM")),
                                        reportAt) == std::string::npos) {
      finding("a recorded cycle's estimate is not on the screen", text);
    }
    screenAt = reportAt + 1;
  }
  if (start != record.size())
    finding("the record ends in a line without its line feed", record.substr(start));
  if (outputWhole && cycles != countOf(out, "IL TEST E'TERMINATO.")) {
    finding("the record's cycles are not the cycles the screen completed", record);
  }
}

// Called through a pointer the compiler cannot see through, so that a run that did
// come back is caught here rather than assumed away.
void (*volatile runOne)(Port&) = [](Port& port) {  // NOLINT(cert-err58-cpp): nothing to throw
  testg::dialogue::runDialogue(port, kRecordPath);
};

// One whole run, checked; its exit status.
int runChecked(std::string_view input, const Mode& mode, FailingPort& port) {
  try {
    runOne(port);
  } catch (const MemoryPort::RunEnded& end) {
    checkEnd(port, mode, end.status);
    checkRecord(port, mode);
    return end.status;
  } catch (...) {
    finding("the run ended with an exception other than its end");
  }
  finding("the run came back without ending", input);
}

// A terminal as standard input alone delivers the same lines as a file, and standard
// output is not the terminal: unless a line overflowed the terminal's buffer, the run
// writes the same bytes and ends the same way as with the input from a file.
void compareWithRedirectedRun(std::string_view input, const FailingPort& terminalRun, int status) {
  if (terminalRun.memory().err().find("F6407") != std::string::npos) return;
  const Mode redirected;
  FailingPort fileRun(input, redirected);
  const int fileStatus = runChecked(input, redirected, fileRun);
  if (fileStatus != status) finding("input alone at a terminal ended with another status than from a file");
  if (fileRun.memory().out() != terminalRun.memory().out()) {
    finding("input alone at a terminal wrote other output than from a file", terminalRun.memory().out());
  }
  if (fileRun.memory().err() != terminalRun.memory().err()) {
    finding("input alone at a terminal reported otherwise than from a file", terminalRun.memory().err());
  }
}

// A terminal takes lines typed ahead one at a time, as if each had been a read of its
// own: the run writes the same bytes and ends the same way as when the terminal delivers
// the same lines one per read.
void compareWithLineByLineRun(std::string_view input, const Mode& mode, const FailingPort& typedAheadRun,
                              int status) {
  Mode lineByLine = mode;
  lineByLine.typedAhead = false;
  FailingPort lineRun(input, lineByLine);
  const int lineStatus = runChecked(input, lineByLine, lineRun);
  if (lineStatus != status) finding("lines typed ahead ended the run with another status than line by line");
  if (lineRun.memory().out() != typedAheadRun.memory().out()) {
    finding("lines typed ahead wrote other output than line by line", typedAheadRun.memory().out());
  }
  if (lineRun.memory().err() != typedAheadRun.memory().err()) {
    finding("lines typed ahead were reported otherwise than line by line", typedAheadRun.memory().err());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::span<const std::uint8_t> data(bytes, size);
  const Mode mode = modeOf(data);
  const std::string_view input(reinterpret_cast<const char*>(data.data()), data.size());
  FailingPort port(input, mode);
  const int status = runChecked(input, mode, port);
  // The reads are counted for an input failure, and a read holds more with lines typed
  // ahead; the other failures count writes, which are the same.
  if (mode.typedAhead && mode.failure != Failure::input) compareWithLineByLineRun(input, mode, port, status);
  if (mode.terminal && !mode.outputTerminal && mode.failure == Failure::none) {
    compareWithRedirectedRun(input, port, status);
  }
  return 0;
}
