#include "dialogue/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>

#include "dialogue/real_text.h"

namespace testg::dialogue {

JsonWriter& JsonWriter::key(std::string_view name) {
  assert(depth_ > 0 && open_[depth_ - 1] == '{' && !afterKey_);
  separate();
  appendEscaped(name);
  text_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  assert(valueAllowed());
  separate();
  appendEscaped(text);
  return *this;
}

JsonWriter& JsonWriter::integer(std::int32_t value) {
  assert(valueAllowed());
  separate();
  std::array<char, 12> digits{};
  auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  text_.append(digits.data(), end);
  return *this;
}

JsonWriter& JsonWriter::real(double value) {
  if (!std::isfinite(value)) return null();
  assert(valueAllowed());
  separate();
  appendReal(text_, value);
  return *this;
}

std::string JsonWriter::take() {
  assert(depth_ == 0 && !afterKey_ && !text_.empty());
  text_ += '\n';
  return std::move(text_);
}

// Before a value or a key: nothing after a key; otherwise a comma after the item before
// it.
void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ == 0) {
    assert(text_.empty());  // one value per line
    return;
  }
  if (hasItem_[depth_ - 1]) text_ += ',';
  hasItem_[depth_ - 1] = true;
}

JsonWriter& JsonWriter::literal(std::string_view text) {
  assert(valueAllowed());
  separate();
  text_ += text;
  return *this;
}

JsonWriter& JsonWriter::open(char bracket) {
  assert(depth_ < kMaxDepth && valueAllowed());
  separate();
  text_ += bracket;
  open_[depth_] = bracket;
  hasItem_[depth_] = false;
  ++depth_;
  return *this;
}

JsonWriter& JsonWriter::close(char opening, char bracket) {
  assert(depth_ > 0 && open_[depth_ - 1] == opening && !afterKey_);
  static_cast<void>(opening);  // read by the assertion alone
  --depth_;
  text_ += bracket;
  return *this;
}

// A JSON string: quotes and backslashes escaped, control characters as \u00XX (the
// common ones by their short forms); every other byte as it is.
void JsonWriter::appendEscaped(std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  text_ += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        text_ += "\\\"";
        break;
      case '\\':
        text_ += "\\\\";
        break;
      case '\n':
        text_ += "\\n";
        break;
      case '\r':
        text_ += "\\r";
        break;
      case '\t':
        text_ += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          text_ += "\\u00";
          text_ += kHex[byte >> 4U];
          text_ += kHex[byte & 0xfU];
        } else {
          text_ += c;
        }
    }
  }
  text_ += '"';
}

}  // namespace testg::dialogue
