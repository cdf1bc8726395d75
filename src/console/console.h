#pragma once

// The console records: every line the program writes, every value it reads, and the
// three ways a run ends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "console/port.h"

namespace testg::console {

// ---------------------------------------------------------------- output records

// Every line ends with carriage return and line feed, on standard output and on
// standard error alike.
inline constexpr std::string_view kLineEnd = "\r\n";

// One item of an output statement: a text of fixed length, a 32-bit integer
// (11 columns), a single (15 columns) or a double (24 columns).
class OutputItem {
 public:
  enum class Kind : std::uint8_t { text, integer, single, double_ };

  // The constructors from a literal and from the three numeric types are implicit on
  // purpose: an output statement lists its items as they are, {"N =", n}.
  // A text item holds every character of the literal, blanks included.
  template <std::size_t L>
  // cppcheck-suppress noExplicitConstructor
  OutputItem(const char (&text)[L]) : kind_(Kind::text), text_(text, L - 1) {}
  static OutputItem text(std::string_view text) { return OutputItem(text); }
  // A text of `count` blanks, 1 to 79.
  static OutputItem blanks(std::size_t count);

  // cppcheck-suppress noExplicitConstructor
  OutputItem(std::int32_t value) : kind_(Kind::integer), integer_(value) {}
  // cppcheck-suppress noExplicitConstructor
  OutputItem(float value) : kind_(Kind::single), single_(value) {}
  // cppcheck-suppress noExplicitConstructor
  OutputItem(double value) : kind_(Kind::double_), double_(value) {}

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] std::string_view textValue() const { return text_; }
  [[nodiscard]] std::int32_t integerValue() const { return integer_; }
  [[nodiscard]] float singleValue() const { return single_; }
  [[nodiscard]] double doubleValue() const { return double_; }

 private:
  explicit OutputItem(std::string_view text) : kind_(Kind::text), text_(text) {}

  // Only the member that `kind_` names is ever set or read: an output statement builds
  // its items afresh on every call, so they are kept small.
  Kind kind_;
  union {
    std::string_view text_;
    std::int32_t integer_;
    float single_;
    double double_;
  };
};

// The field of an integer item: the 11 characters of -2147483648 fill it.
inline constexpr int kIntegerWidth = 11;

// The editing parameters of a real item.
struct RealFormat {
  int width;              // W
  int decimals;           // D
  int exponentDigits;     // E
  int significantDigits;  // S
};
inline constexpr RealFormat kSingleFormat{15, 6, 2, 7};
inline constexpr RealFormat kDoubleFormat{24, 15, 3, 16};

// An edited number: at most 24 characters.
struct EditedText {
  std::array<char, 24> chars{};
  std::size_t length = 0;
  [[nodiscard]] std::string_view view() const { return {chars.data(), length}; }
};

EditedText editInteger(std::int32_t value);
EditedText editReal(double value, const RealFormat& format);
EditedText editReal(float value, const RealFormat& format);  // widened exactly first

// The output side of the console, and the console state shared with the input side
// and the ends of a run: whether the last line written still lacks its line end. Every
// line leaves its line end pending; the next line, an input statement on a shared
// console or the end of the run writes it. The moments of that protocol are the verbs
// below.
class ConsoleOut {
 public:
  explicit ConsoleOut(Port& port);

  // One output statement: one line of at most 79 columns. The line end pending before
  // the call and the line's characters reach standard output in one write; the new
  // line's own line end stays pending.
  void writeRecord(std::initializer_list<OutputItem> items);

  // Called as an input statement starts. On a shared console the operator types on the
  // line below the prompt, so the pending line end is written now; it stays pending until
  // the typed line has been taken in. True when the line end was written: the statement
  // then starts from an empty record buffer.
  bool writeLineEndBeforeInput();
  // The input statement has taken in its line. On a shared console the echo of Enter has
  // moved the cursor to a new line, so nothing is pending any more.
  void inputLineTakenIn();
  // The run ends normally: the pending line end goes before the closing message and
  // still counts as pending, for the closing of the run.
  void lineEndBeforeClosingMessage();
  // The run closes: the pending line end, if any, is written, and none is left.
  void runCloses();

  Port& port() { return port_; }
  // Standard input and standard output are both terminals: one shared console unit.
  [[nodiscard]] bool shared() const { return shared_; }
  [[nodiscard]] bool lineEndPending() const { return lineEndPending_; }

 private:
  // Writes the line end on its own; a failure is ignored.
  void writeLineEnd();

  Port& port_;
  bool shared_;
  bool lineEndPending_ = false;
};

// ---------------------------------------------------------------- input records

// Statement failures, numbered by their report codes (F and four digits).
enum class IoError : std::uint16_t {
  integerOverflow = 6100,      // F6100
  invalidInteger = 6101,       // F6101
  realIndefinite = 6102,       // F6102
  invalidReal = 6103,          // F6103
  realOverflow = 6104,         // F6104
  multipleRadix = 6302,        // F6302
  illegalRadix = 6303,         // F6303
  terminalOverflow = 6407,     // F6407
  readOnly = 6421,             // F6421
  noSpace = 6422,              // F6422
  notOpenForReading = 6500,    // F6500
  endOfFile = 6501,            // F6501
  repeatCountExpected = 6502,  // F6502
  multipleRepeat = 6503,       // F6503
  invalidNumber = 6504,        // F6504
};

// The record buffer of the console's input unit: the characters of one read of standard
// input and how far they have been taken. The input statements take characters from it
// one at a time, and refill it, by the rules of obtaining a line, only when it is empty.
//
// A read from a terminal that holds several lines (typed ahead before the program read
// the terminal) is taken one line at a time: the buffer holds its first line, and the
// bytes after that line's line feed wait behind it for the following refills, each line
// taken as if it had been a read of its own.
class RecordBuffer {
 public:
  static constexpr std::size_t kSize = 132;

  [[nodiscard]] bool empty() const { return position_ >= length_; }
  // The next character; the buffer must not be empty.
  char take() { return bytes_[position_++]; }
  // Gives back the character taken last.
  void putBack() { --position_; }
  // Takes the run of characters, from the next one up to the end of the buffer, for which
  // `belongs` holds.
  template <typename Predicate>
  std::string_view takeWhile(Predicate belongs) {
    const std::size_t start = position_;
    std::size_t end = start;
    while (end < length_ && belongs(bytes_[end])) ++end;
    position_ = end;
    return {bytes_.data() + start, end - start};
  }
  // Drops whatever is left of the line; lines waiting behind it stay.
  void clear() { position_ = length_ = 0; }
  // The next line into the empty buffer: the next line waiting behind the last one, or
  // one read of standard input, by the rules of obtaining a line (`terminal`: standard
  // input is a terminal). The failure that ends the statement, if no line comes.
  std::optional<IoError> refill(Port& port, bool terminal);

 private:
  std::array<char, kSize + 1> bytes_{};  // room for an appended line feed
  std::size_t position_ = 0;             // next character to take
  std::size_t length_ = 0;               // valid characters of the line
  // Bytes of the last terminal read after the line in the buffer: waitingLength_ of them
  // from waitingStart_. When that read filled the buffer, its last line was cut there
  // and goes on in the next read of standard input.
  std::size_t waitingStart_ = 0;
  std::size_t waitingLength_ = 0;
  bool waitingLineCut_ = false;
};

// The input side: one value per input statement, each starting on a fresh line.
// A value that cannot be read ends the run with the run-time error report. A null value
// (nothing before the separator, or a repeat count alone) is no value: the statement
// returns none, and the variable it was for keeps what it held.
class ConsoleIn {
 public:
  explicit ConsoleIn(ConsoleOut& out);

  [[nodiscard]] std::optional<std::int32_t> readInteger();
  [[nodiscard]] std::optional<float> readSingle();
  [[nodiscard]] std::optional<double> readDouble();

 private:
  ConsoleOut& out_;
  RecordBuffer record_;
};

// ---------------------------------------------------------------- ends of a run

enum class Statement : std::uint8_t { read, write };

enum class MathCondition : std::uint8_t { invalid, divideByZero, overflow };

// The operator declined another sample: "Stop - Program terminated.", status 0; or 3
// when the run's record lacks a cycle (a write to it failed), so that a script can tell.
[[noreturn]] void endRun(ConsoleOut& out, bool recordLost = false);
// A console statement failed: report on standard error, status 1.
[[noreturn]] void reportIoError(ConsoleOut& out, Statement statement, IoError code);
// A trapped floating-point condition: report on standard error, status 129/131/132.
[[noreturn]] void reportMathError(ConsoleOut& out, MathCondition condition);

}  // namespace testg::console
