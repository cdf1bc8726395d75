#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "console/console.h"

namespace testg::console {

namespace {

constexpr std::size_t kLineColumns = 79;

constexpr std::size_t fieldWidth(OutputItem::Kind kind) {
  switch (kind) {
    case OutputItem::Kind::integer:
      return static_cast<std::size_t>(kIntegerWidth);
    case OutputItem::Kind::single:
      return static_cast<std::size_t>(kSingleFormat.width);
    case OutputItem::Kind::double_:
      return static_cast<std::size_t>(kDoubleFormat.width);
    case OutputItem::Kind::text:
      break;
  }
  return 0;
}

EditedText editNumber(const OutputItem& item) {
  switch (item.kind()) {
    case OutputItem::Kind::integer:
      return editInteger(item.integerValue());
    case OutputItem::Kind::single:
      return editReal(item.singleValue(), kSingleFormat);
    case OutputItem::Kind::double_:
      return editReal(item.doubleValue(), kDoubleFormat);
    case OutputItem::Kind::text:
      break;
  }
  return {};
}

// The bytes of one output statement: the pending line end, then at most one line of
// 79 columns. Callers keep their lines shorter; anything beyond the last column is
// dropped rather than written past the buffer.
class LineBuffer {
 public:
  void putLineEnd() {
    // The pending line end always opens the buffer.
    std::memcpy(bytes_.data(), kLineEnd.data(), kLineEnd.size());
    length_ = kLineEnd.size();
    lineStart_ = length_;
  }
  void put(std::string_view text) {
    const std::size_t count = std::min(text.size(), room());
    if (count == 0) return;  // an empty view may carry no pointer to copy from
    std::memcpy(bytes_.data() + length_, text.data(), count);
    length_ += count;
  }
  void putBlanks(std::size_t count) {
    count = std::min(count, room());
    std::memset(bytes_.data() + length_, ' ', count);
    length_ += count;
  }
  [[nodiscard]] std::string_view view() const { return {bytes_.data(), length_}; }

 private:
  // Columns left on the current line.
  [[nodiscard]] std::size_t room() const { return kLineColumns - (length_ - lineStart_); }

  // Only the first length_ bytes are ever read, so the rest needs no clearing.
  std::array<char, kLineEnd.size() + kLineColumns> bytes_;
  std::size_t length_ = 0;
  std::size_t lineStart_ = 0;
};

}  // namespace

ConsoleOut::ConsoleOut(Port& port)
    : port_(port), shared_(port.inputIsTerminal() && port.outputIsTerminal()) {}

void ConsoleOut::writeRecord(std::initializer_list<OutputItem> items) {
  LineBuffer line;
  if (lineEndPending_) line.putLineEnd();

  bool afterNumber = false;
  for (const OutputItem& item : items) {
    if (item.kind() == OutputItem::Kind::text) {
      line.put(item.textValue());
      afterNumber = false;
      continue;
    }
    // Right-justified in its field, with one separating blank after another number.
    const EditedText edited = editNumber(item);
    const std::size_t width = fieldWidth(item.kind()) + (afterNumber ? 1 : 0);
    line.putBlanks(width > edited.length ? width - edited.length : 0);
    line.put(edited.view());
    afterNumber = true;
  }

  // The pending line end and the line go out together, so that the screen never shows
  // one without the other.
  switch (port_.write(line.view())) {
    case Port::WriteStatus::ok:
    case Port::WriteStatus::otherFailure:
      break;
    case Port::WriteStatus::deviceFull:
      reportIoError(*this, Statement::write, IoError::noSpace);
    case Port::WriteStatus::accessDenied:
      reportIoError(*this, Statement::write, IoError::readOnly);
  }
  lineEndPending_ = true;
}

bool ConsoleOut::writeLineEndBeforeInput() {
  if (!shared_ || !lineEndPending_) return false;
  writeLineEnd();
  return true;
}

void ConsoleOut::inputLineTakenIn() {
  if (shared_) lineEndPending_ = false;
}

void ConsoleOut::lineEndBeforeClosingMessage() {
  if (lineEndPending_) writeLineEnd();
}

void ConsoleOut::runCloses() {
  if (!lineEndPending_) return;
  writeLineEnd();
  lineEndPending_ = false;
}

void ConsoleOut::writeLineEnd() { static_cast<void>(port_.write(kLineEnd)); }

}  // namespace testg::console
