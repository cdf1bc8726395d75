/*
 * Splits a count of seconds since 1970 into calendar fields and appends each zero-padded, without
 * consulting locale or time zone. The run's name extends that same text with a padded hexadecimal
 * suffix.
 */
#include "dialogue/record_time.h"

#include <array>
#include <charconv>
#include <chrono>

namespace testg::dialogue {

namespace {

// Two digits, or four for a year, or nine for nanoseconds, with leading zeros.
void appendDigits(std::string& text, std::int64_t value, int width) {
  // Twenty characters hold the longest 64-bit value, sign included, so the conversion cannot run
  // out of room.
  std::array<char, 20> digits{};
  auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  const auto count = static_cast<int>(end - digits.data());
  // Pads only: a number wider than `width` is kept whole, not cut.
  if (count < width) text.append(static_cast<std::size_t>(width - count), '0');
  text.append(digits.data(), end);
}

}  // namespace

std::string utcText(const console::Port::Time& time, bool withNanoseconds) {
  using std::chrono::days;
  using std::chrono::floor;
  using std::chrono::sys_seconds;
  // The civil date in the proleptic Gregorian calendar, and the time of that day.
  const sys_seconds instant{std::chrono::seconds{time.seconds}};
  // Rounds towards the past, so the time of day stays nonnegative before 1970: second -1 gives day
  // -1 and 23:59:59.
  const auto day = floor<days>(instant);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss clock{instant - day};

  std::string text;
  appendDigits(text, static_cast<int>(date.year()), 4);
  text += '-';
  appendDigits(text, static_cast<unsigned>(date.month()), 2);
  text += '-';
  appendDigits(text, static_cast<unsigned>(date.day()), 2);
  text += 'T';
  appendDigits(text, clock.hours().count(), 2);
  text += ':';
  appendDigits(text, clock.minutes().count(), 2);
  text += ':';
  appendDigits(text, clock.seconds().count(), 2);
  if (withNanoseconds) {
    text += '.';
    // Leading zeros carry the place value: 5000 ns must read .000005000.
    appendDigits(text, time.nanoseconds, 9);
  }
  text += 'Z';
  return text;
}

std::string runValue(const console::Port::Time& start, std::uint32_t bits) {
  std::string text = utcText(start, true);
  text += '-';
  std::array<char, 8> hex{};
  auto* const end = std::to_chars(hex.data(), hex.data() + hex.size(), bits, 16).ptr;
  // to_chars drops leading zeros: 0xf3a9c2e yields seven digits, so one zero goes first.
  text.append(hex.size() - static_cast<std::size_t>(end - hex.data()), '0');
  text.append(hex.data(), end);
  return text;
}

}  // namespace testg::dialogue
