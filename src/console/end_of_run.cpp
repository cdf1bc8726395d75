#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/exit_status.h"

namespace testg::console {

namespace {

// ---------------------------------------------------------------- the reports' texts

struct IoErrorText {
  IoError code;
  std::string_view text;
};

constexpr std::array<IoErrorText, 15> kIoErrorTexts{{
    {IoError::integerOverflow, "INTEGER overflow on input"},
    {IoError::invalidInteger, "invalid INTEGER"},
    {IoError::multipleRadix, "multiple radix specifiers"},
    {IoError::illegalRadix, "illegal radix specifier"},
    {IoError::realIndefinite, "REAL indefinite ( uninitialized or previous error )"},
    {IoError::invalidReal, "invalid REAL"},
    {IoError::realOverflow, "REAL math overflow"},
    {IoError::repeatCountExpected, "positive integer expected in repeat field"},
    {IoError::multipleRepeat, "multiple repeat field"},
    {IoError::invalidNumber, "invalid number in input"},
    {IoError::endOfFile, "end of file encountered"},
    {IoError::terminalOverflow, "terminal buffer overflow"},
    {IoError::notOpenForReading, "file not open for reading or file locked"},
    {IoError::noSpace, "no space left on device"},
    {IoError::readOnly, "file read-only or locked against writing"},
}};

struct MathConditionText {
  MathCondition condition;
  std::string_view code;
  std::string_view text;
  int exitStatus;
};

constexpr std::array<MathConditionText, 3> kMathConditionTexts{{
    {MathCondition::invalid, "M6101", "invalid", exit_status::kMathInvalid},
    {MathCondition::divideByZero, "M6103", "divide by 0", exit_status::kMathDivideByZero},
    {MathCondition::overflow, "M6104", "overflow", exit_status::kMathOverflow},
}};

constexpr std::string_view kStopMessage = "Stop - Program terminated.";
constexpr std::string_view kUnitName = "CON";

// The tables are searched entry by entry, with references to the entries: nothing here
// depends on the type of the library's array iterators (a raw pointer in some libraries,
// a class in others).
std::string_view ioErrorText(IoError code) {
  for (const IoErrorText& entry : kIoErrorTexts) {
    // cppcheck-suppress useStlAlgorithm
    if (entry.code == code) return entry.text;
  }
  return {};
}

const MathConditionText& mathConditionText(MathCondition condition) {
  for (const MathConditionText& entry : kMathConditionTexts) {
    // cppcheck-suppress useStlAlgorithm
    if (entry.condition == condition) return entry;
  }
  return kMathConditionTexts.back();
}

// One report, gathered so that it reaches standard error in one write. The longest is
// that of F6102: 2 + 15 + 5 + 8 + 3 + 3 + 2 + 52 + 2 characters.
class Report {
 public:
  Report& operator<<(std::string_view text) {
    for (char c : text) {
      if (length_ < bytes_.size()) bytes_[length_++] = c;
    }
    return *this;
  }
  [[nodiscard]] std::string_view view() const { return {bytes_.data(), length_}; }

 private:
  std::array<char, 128> bytes_{};
  std::size_t length_ = 0;
};

// The last step of every end of run. Lines typed ahead at a terminal and not read by
// the run are thrown away after its last output: they were meant for the program, and
// the shell that reads the terminal next must not run them as commands. Those a read
// has already brought into the record buffer, behind the line being read, end with the
// process; those still in the terminal are flushed here.
[[noreturn]] void closeConsole(ConsoleOut& out, int status) {
  out.runCloses();
  if (out.port().inputIsTerminal()) out.port().discardTypedAhead();
  out.port().exit(status);
  // A call through the port's interface is not known to end the process.
  std::abort();
}

}  // namespace

void endRun(ConsoleOut& out, bool recordLost) {
  // The last line's own line end, then the message on the line below it; the line end
  // still pending after that is written when the console is closed.
  out.lineEndBeforeClosingMessage();
  Report message;
  message << kStopMessage << kLineEnd;
  static_cast<void>(out.port().write(message.view()));
  closeConsole(out, recordLost ? exit_status::kRecordLost : exit_status::kNormal);
}

void reportIoError(ConsoleOut& out, Statement statement, IoError code) {
  std::array<char, 8> number{};
  const auto digits =
      std::to_chars(number.data(), number.data() + number.size(), static_cast<std::uint16_t>(code));
  Report report;
  report << kLineEnd << "run-time error "
         << "F" << std::string_view(number.data(), static_cast<std::size_t>(digits.ptr - number.data()))
         << (statement == Statement::read ? ": READ(" : ": WRITE(") << kUnitName << ")" << kLineEnd << "- "
         << ioErrorText(code) << kLineEnd;
  out.port().writeError(report.view());
  closeConsole(out, exit_status::kStatementFailure);
}

void reportMathError(ConsoleOut& out, MathCondition condition) {
  const MathConditionText& entry = mathConditionText(condition);
  Report report;
  report << kLineEnd << "run-time error " << entry.code << ": MATH" << kLineEnd
         << "- floating-point error: " << entry.text << kLineEnd;
  out.port().writeError(report.view());
  closeConsole(out, entry.exitStatus);
}

}  // namespace testg::console
