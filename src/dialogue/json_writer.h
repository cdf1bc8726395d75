#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testg::dialogue {

// One line of JSON, written without blanks between tokens. Each value, key or item knows
// from the open object or array whether a comma goes before it. Every string and key is
// escaped (quotes, backslashes and control characters), so that no text it is given can
// end a string early or break the line. Misuse (a bracket that closes what is not open,
// a key outside an object, a value in an object without its key, nesting past the
// limit, a line taken with something open) is caught by assertions.
class JsonWriter {
 public:
  // The deepest nesting of objects and arrays a line may have.
  static constexpr std::size_t kMaxDepth = 8;

  JsonWriter() { text_.reserve(8192); }

  JsonWriter& beginObject() { return open('{'); }
  JsonWriter& endObject() { return close('{', '}'); }
  JsonWriter& beginArray() { return open('['); }
  JsonWriter& endArray() { return close('[', ']'); }

  JsonWriter& key(std::string_view name);
  JsonWriter& string(std::string_view text);
  JsonWriter& integer(std::int32_t value);
  JsonWriter& boolean(bool value) { return literal(value ? "true" : "false"); }
  JsonWriter& null() { return literal("null"); }
  // A finite double as a JSON real (see realText); JSON has no infinities or
  // not-a-numbers, which are written as null.
  JsonWriter& real(double value);

  // The line, ended by a line feed; every object and array must be closed.
  std::string take();

 private:
  // A value may come here: at the top, in an array, or after its key in an object.
  [[nodiscard]] bool valueAllowed() const { return depth_ == 0 || open_[depth_ - 1] == '[' || afterKey_; }
  void separate();
  JsonWriter& literal(std::string_view text);
  JsonWriter& open(char bracket);
  JsonWriter& close(char opening, char bracket);
  void appendEscaped(std::string_view text);

  std::string text_;
  std::array<char, kMaxDepth> open_{};  // the bracket of each open object or array
  std::array<bool, kMaxDepth> hasItem_{};
  std::size_t depth_ = 0;
  bool afterKey_ = false;
};

}  // namespace testg::dialogue
