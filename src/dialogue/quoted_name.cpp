#include "dialogue/quoted_name.h"

#include <cstddef>
#include <cstdint>

namespace testg::dialogue {

namespace {

// The length of the valid UTF-8 character of printable text at the start of `text`,
// or 0 for a byte to escape: a C0 or C1 control, DEL, or a byte that does not start a
// well-formed sequence (overlong forms, surrogates and values past U+10FFFF included).
std::size_t printableLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t first = byte(0);
  if (first < 0x20 || first == 0x7f) return 0;
  if (first < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t least = 0;
  if ((first & 0xe0U) == 0xc0) {
    length = 2;
    code = first & 0x1fU;
    least = 0x80;
  } else if ((first & 0xf0U) == 0xe0) {
    length = 3;
    code = first & 0x0fU;
    least = 0x800;
  } else if ((first & 0xf8U) == 0xf0) {
    length = 4;
    code = first & 0x07U;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0U) != 0x80) return 0;
    code = (code << 6U) | (byte(i) & 0x3fU);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  if (code >= 0x80 && code <= 0x9f) return 0;  // C1 controls
  return length;
}

void appendEscape(std::string& text, std::uint8_t byte) {
  switch (byte) {
    case '\a':
      text += "\\a";
      return;
    case '\b':
      text += "\\b";
      return;
    case '\t':
      text += "\\t";
      return;
    case '\n':
      text += "\\n";
      return;
    case '\v':
      text += "\\v";
      return;
    case '\f':
      text += "\\f";
      return;
    case '\r':
      text += "\\r";
      return;
    default:
      text += '\\';
      text += static_cast<char>('0' + (byte >> 6U));
      text += static_cast<char>('0' + ((byte >> 3U) & 7U));
      text += static_cast<char>('0' + (byte & 7U));
  }
}

}  // namespace

std::string quotedName(std::string_view name) {
  std::string text = "'";
  bool escaping = false;  // inside $'...'
  std::size_t i = 0;
  while (i < name.size()) {
    const std::size_t length = printableLength(name.substr(i));
    if (length == 0) {
      if (!escaping) text += "'$'";
      escaping = true;
      appendEscape(text, static_cast<std::uint8_t>(name[i]));
      ++i;
      continue;
    }
    if (escaping) text += "''";
    escaping = false;
    if (name[i] == '\'') {
      text += "'\\''";
    } else {
      text.append(name.substr(i, length));
    }
    i += length;
  }
  text += '\'';
  return text;
}

}  // namespace testg::dialogue
