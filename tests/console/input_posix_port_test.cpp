// Standard input from a file or a pipe: each read of the port hands out at most one
// line, however many lines read(2) returns at once, so that the per-read rules of the
// console (Ctrl-Z before the line end, the 132-character buffer) see one line each.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "console/posix_port.h"

namespace testg::console {
namespace {

// Puts a file holding `content` on file descriptor 0 for the life of the object.
class StandardInputFromFile {
 public:
  explicit StandardInputFromFile(std::string_view content) : saved_(::dup(0)) {
    std::FILE* file = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), file);
    std::fflush(file);
    std::rewind(file);
    ::dup2(::fileno(file), 0);
    std::fclose(file);
  }
  ~StandardInputFromFile() {
    ::dup2(saved_, 0);
    ::close(saved_);
  }
  StandardInputFromFile(const StandardInputFromFile&) = delete;
  StandardInputFromFile& operator=(const StandardInputFromFile&) = delete;

 private:
  int saved_;
};

std::vector<std::string> readsOf(std::string_view content) {
  const StandardInputFromFile input(content);
  PosixPort port;
  std::vector<std::string> reads;
  std::array<char, 132> buffer{};
  for (;;) {
    const Port::ReadResult got = port.read(buffer);
    if (got.failed || got.count == 0) break;
    reads.emplace_back(buffer.data(), got.count);
  }
  return reads;
}

TEST(InputPosixPort, EachReadFromAFileIsAtMostOneLine) {
  EXPECT_EQ(readsOf("12\n\x1a\r\n345"), (std::vector<std::string>{"12\n", "\x1a\r\n", "345"}));
  const std::string longLine = std::string(200, '7') + "\n";
  EXPECT_EQ(readsOf(longLine + "8\n"),
            (std::vector<std::string>{longLine.substr(0, 132), longLine.substr(132), "8\n"}));
}

}  // namespace
}  // namespace testg::console
