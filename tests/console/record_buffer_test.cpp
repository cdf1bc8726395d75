// The record buffer's refills from a terminal that delivers lines typed ahead several at
// a time, and then answers later reads with lines typed after them: which refill takes a
// line waiting behind the last one, which reads the terminal again, and what each line
// holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"

namespace testg::console {
namespace {

// A terminal whose reads deliver the given pieces in turn, each as far as the buffer has
// room (the rest of a piece comes with the next read), then the end of input.
class TypingPort final : public Port {
 public:
  explicit TypingPort(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}

  [[nodiscard]] bool inputIsTerminal() const override { return true; }
  [[nodiscard]] bool outputIsTerminal() const override { return true; }
  ReadResult read(std::span<char> buffer) override {
    ++reads;
    if (next_ == pieces_.size()) return {false, 0};
    const std::string& piece = pieces_[next_];
    const std::size_t count = std::min(buffer.size(), piece.size() - taken_);
    std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(taken_), count, buffer.begin());
    taken_ += count;
    if (taken_ == piece.size()) {
      ++next_;
      taken_ = 0;
    }
    return {false, count};
  }
  WriteStatus write(std::string_view /*bytes*/) override { return WriteStatus::ok; }
  void writeError(std::string_view /*bytes*/) override {}
  RecordOpening openRecord(const char* /*path*/) override { return {}; }
  RecordWrite appendRecord(std::string_view line) override { return {0, line.size(), line.size()}; }
  Time now() override { return {}; }
  std::uint32_t randomBits() override { return 0; }
  void discardTypedAhead() override {}
  [[noreturn]] void exit(int /*status*/) override { std::abort(); }  // a refill never ends the run

  int reads = 0;

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::size_t taken_ = 0;
};

// Each line a refill gives, with the number of reads of the terminal made by then, up to
// the failure that ends them; a buffer that gives more lines than any row types has gone
// wrong, and stops there.
struct Refill {
  std::string line;
  int reads;
  bool operator==(const Refill&) const = default;
};
struct Refills {
  std::vector<Refill> lines;
  std::optional<IoError> end;
};

constexpr std::size_t kMostLines = 100;

Refills refillAll(TypingPort& port) {
  RecordBuffer buffer;
  Refills refills;
  for (;;) {
    refills.end = buffer.refill(port, true);
    if (refills.end) return refills;
    refills.lines.push_back({std::string(buffer.takeWhile([](char) { return true; })), port.reads});
    if (refills.lines.size() > kMostLines) return refills;
  }
}

void PrintTo(const Refill& refill, std::ostream* out) {
  *out << ::testing::PrintToString(refill.line) << " after " << refill.reads << " reads";
}

std::string repeated(std::string_view line, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += line;
  return lines;
}

TEST(RecordBufferRefill, TypedAheadLinesThenLinesTypedLater) {
  struct Row {
    const char* what;
    std::vector<std::string> pieces;  // what each read of the terminal has to deliver
    std::vector<Refill> lines;
    IoError end;
  };
  // 26 lines of 5 bytes and 2 bytes of the 27th fill the buffer: the 27th line is cut,
  // and the read that goes on with it fills the buffer again.
  const std::string twoFullBuffers = repeated("10.5\n", 60);
  std::vector<Refill> sixtyLines;
  for (int i = 1; i <= 60; ++i) sixtyLines.push_back({"10.5\n", i <= 26 ? 1 : i <= 52 ? 2 : 3});
  sixtyLines.push_back({"8\n", 4});

  const Row rows[] = {
      // The one byte after the first line is the next line, moved to the front of the
      // buffer; the terminal is read again only once it is taken.
      {"a one-byte line waiting",
       {"12\n\n", "8\n"},
       {{"12\n", 1}, {"\n", 1}, {"8\n", 2}},
       IoError::endOfFile},
      {"a one-byte piece waiting",
       {"12\n7", "8\n"},
       {{"12\n", 1}, {"7\n", 1}, {"8\n", 2}},
       IoError::endOfFile},
      // What waits after the last line feed of a read that did not fill the buffer is a
      // line of its own, not the start of the line typed next.
      {"an unterminated piece waiting",
       {"12\n34", "56\n", "78\n"},
       {{"12\n", 1}, {"34\n", 1}, {"56\n", 2}, {"78\n", 3}},
       IoError::endOfFile},
      // A line cut by a full buffer goes on in the next read, and so does the one that
      // the second full buffer cuts.
      {"a second full buffer", {twoFullBuffers, "8\n"}, sixtyLines, IoError::endOfFile},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TypingPort port(row.pieces);
    const Refills refills = refillAll(port);
    EXPECT_EQ(refills.lines, row.lines);
    EXPECT_EQ(refills.end, row.end);
  }
}

}  // namespace
}  // namespace testg::console
