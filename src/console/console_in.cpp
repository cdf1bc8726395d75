// The input side of the console: each input statement reads one value from a fresh
// line, in free form, and ends the run with a statement failure when the value cannot
// be read as the number asked for.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "console/console.h"
#include "console/conversion.h"

namespace testg::console {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1a';
constexpr char kNul = '\0';

enum class Mode : std::uint8_t { plain, parenthesised, quoted };

// One input statement. Its scanning state (repeat count, value text, how the value
// ended, mode) is set up when it starts and dropped when it ends; the record buffer
// belongs to the console unit and outlives it, but the statement always leaves it
// without anything of its own line.
class InputStatement {
 public:
  InputStatement(ConsoleOut& out, RecordBuffer& record)
      : out_(out), terminal_(out.port().inputIsTerminal()), record_(record) {
    // On a shared console the line end of the prompt is written now, and the statement
    // reads a new line.
    if (out_.writeLineEndBeforeInput()) record_.clear();
  }

  // Scans one value. Returns false for a null value (no value text), which converts to
  // nothing. A parenthesised or quoted value with text is no number.
  bool readValue() {
    scanValue();
    if (text_.empty()) return false;
    if (mode_ != Mode::plain) fail(IoError::invalidNumber);
    return true;
  }

  [[nodiscard]] std::string_view text() const { return text_.view(); }

  // Skips the rest of the statement's line, unless the line end that ended the value
  // has already finished it: the next statement starts on a new line.
  void finish() {
    if (!endedByLineEnd_) endOfLine();
  }

  [[noreturn]] void fail(IoError code) { reportIoError(out_, Statement::read, code); }

 private:
  void scanValue() {
    for (;;) {
      if (mode_ == Mode::plain) takeOrdinaryRun();
      const char c = take();
      if (c == kCarriageReturn || c == kLineFeed) {
        putBack();
        endOfLine();
        if (mode_ == Mode::quoted) {
          take();  // the quoted value goes on after the next line's first character
          continue;
        }
        // Otherwise a line end is a blank. One that ends the value finishes the line,
        // with or without value text: after 2* and Enter the next line belongs to the
        // next statement.
        if (blankIsSkipped()) continue;
        endedByLineEnd_ = true;
        return;
      }
      if (mode_ == Mode::quoted) {
        if (c != '\'') {
          text_.append(c);
          continue;
        }
        if (take() == '\'') {
          text_.append('\'');
          continue;
        }
        putBack();  // the character after the closing apostrophe is not the value's
        return;
      }
      switch (c) {
        case ' ':
        case '\t':
          if (blankIsSkipped()) continue;
          return;
        case '(':
          if (!text_.empty()) break;
          mode_ = Mode::parenthesised;
          continue;
        case ')':
          if (mode_ != Mode::parenthesised) break;
          return;
        case '\'':
          if (!text_.empty()) break;
          mode_ = Mode::quoted;
          continue;
        case '*':
          takeRepeatCount();
          continue;
        case ',':
          if (mode_ == Mode::parenthesised) break;
          return;
        case '/':
          return;
        default:
          break;
      }
      text_.append(c);
    }
  }

  // In plain mode every character but a line end, a blank, a tab and ( ) ' * , / is
  // simply part of the value: the run of them already in the buffer goes to the value
  // text at once, exactly as character by character.
  static bool isOrdinary(char c) {
    switch (c) {
      case kCarriageReturn:
      case kLineFeed:
      case ' ':
      case '\t':
      case '(':
      case ')':
      case '\'':
      case '*':
      case ',':
      case '/':
        return false;
      default:
        return true;
    }
  }
  void takeOrdinaryRun() { text_.append(record_.takeWhile(isOrdinary)); }

  [[nodiscard]] bool blankIsSkipped() const {
    return (text_.empty() && remainingRepeat_ == 0) || mode_ == Mode::parenthesised;
  }

  // r*v stands for r copies of v; the statement stores v once and ignores the others.
  void takeRepeatCount() {
    if (remainingRepeat_ > 0) fail(IoError::multipleRepeat);
    const input::Conversion<std::int32_t> count = input::convertInteger(text_.view());
    if (count.failure) fail(*count.failure);
    if (count.value < 1) fail(IoError::repeatCountExpected);
    remainingRepeat_ = count.value - 1;
    text_.clear();
  }

  // The end-of-line step. From a terminal the buffer holds one whole line, so the rest of
  // the buffer is the rest of the line (the statement has always taken at least one of
  // its characters by now); from anything else the line may run over several reads and
  // ends at its line feed.
  void endOfLine() {
    if (terminal_) {
      record_.clear();
    } else {
      while (take() != kLineFeed) {
      }
    }
    out_.inputLineTakenIn();
  }

  char take() {
    if (record_.empty()) [[unlikely]]
      obtainLine();
    return record_.take();
  }
  void putBack() { record_.putBack(); }

  // Kept out of line so that take() stays small enough to be inlined into the scanning
  // loops.
  [[gnu::noinline]] void obtainLine() {
    if (const std::optional<IoError> failure = record_.refill(out_.port(), terminal_)) fail(*failure);
  }

  ConsoleOut& out_;
  const bool terminal_;
  RecordBuffer& record_;

  std::int32_t remainingRepeat_ = 0;
  input::ValueText text_;
  bool endedByLineEnd_ = false;
  Mode mode_ = Mode::plain;
};

// One whole input statement: a value and its conversion, or none for a null value; the
// line's end.
template <typename T, typename Convert>
std::optional<T> readStatement(ConsoleOut& out, RecordBuffer& record, Convert convert) {
  InputStatement statement(out, record);
  std::optional<T> value;
  if (statement.readValue()) {
    const input::Conversion<T> result = convert(statement.text());
    if (result.failure) statement.fail(*result.failure);
    value = result.value;
  }
  statement.finish();
  return value;
}

input::Conversion<float> convertSingle(std::string_view text) {
  const input::Conversion<double> real = input::convertReal(text);
  if (real.failure) return input::Conversion<float>{0.0F, real.failure};
  return input::narrowToSingle(real.value);
}

}  // namespace

std::optional<IoError> RecordBuffer::refill(Port& port, bool terminal) {
  std::size_t count = waitingLength_;
  if (count > 0) {
    std::memmove(bytes_.data(), bytes_.data() + waitingStart_, count);
    waitingLength_ = 0;
  }
  // Standard input is read when no line waits, and when the one that waits was cut by a
  // full buffer: the read goes on with the rest of that line, as far as the buffer has
  // room, so that the line is read as it would have been alone.
  if (count == 0 || (waitingLineCut_ && std::memchr(bytes_.data(), kLineFeed, count) == nullptr)) {
    const Port::ReadResult got = port.read(std::span<char>(bytes_).first(kSize).subspan(count));
    if (got.failed) return IoError::notOpenForReading;
    count += got.count;
    waitingLineCut_ = count == kSize;
  }
  // From a terminal, what follows the first line waits for the following refills.
  if (terminal) {
    if (const void* lineFeed = std::memchr(bytes_.data(), kLineFeed, count)) {
      const std::size_t lineLength =
          static_cast<std::size_t>(static_cast<const char*>(lineFeed) - bytes_.data()) + 1;
      waitingStart_ = lineLength;
      waitingLength_ = count - lineLength;
      count = lineLength;
    }
  }
  while (count > 0 && (bytes_[count - 1] == kCtrlZ || bytes_[count - 1] == kNul)) --count;
  if (count == 0) return IoError::endOfFile;
  const bool endsLine = bytes_[count - 1] == kLineFeed;
  if (count < kSize && !endsLine) {
    bytes_[count++] = kLineFeed;  // a last line without its line end
  } else if (count == kSize && !endsLine && terminal) {
    return IoError::terminalOverflow;  // from anything else the line goes on in the next read
  }
  // Ctrl-Z typed last before the line end CR LF ends the input; before a lone line feed
  // it is an ordinary character.
  if (count >= 3 && bytes_[count - 3] == kCtrlZ) return IoError::endOfFile;
  position_ = 0;
  length_ = count;
  return std::nullopt;
}

ConsoleIn::ConsoleIn(ConsoleOut& out) : out_(out) {}

std::optional<std::int32_t> ConsoleIn::readInteger() {
  return readStatement<std::int32_t>(out_, record_, input::convertInteger);
}

std::optional<double> ConsoleIn::readDouble() {
  return readStatement<double>(out_, record_, input::convertReal);
}

std::optional<float> ConsoleIn::readSingle() { return readStatement<float>(out_, record_, convertSingle); }

}  // namespace testg::console
