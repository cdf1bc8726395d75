#include "dialogue/record.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "console/console.h"

namespace testg::dialogue {

namespace {

using stats::GrossErrorTest;
using stats::Observation;
using stats::SampleSummary;
using stats::TestStep;

constexpr std::string_view kFormat = "testg-record/2";
constexpr int kUsageError = 2;
constexpr std::string_view kNotRecorded = "; the cycles from here on are not recorded\r\n";

// The shortest text that reads back to `value` and that every JSON reader takes for a
// real: with a fraction or an exponent. From the shortest digits d1 d2 ... dn and the
// exponent e of d1.d2...dn x 10^e, the plain form (digits and a point, ".0" after a
// whole number) or the exponent form, whichever is shorter; the plain form on a tie.
void appendReal(std::string& text, double value) {
  std::array<char, 32> scientific{};
  const auto written = std::to_chars(scientific.data(), scientific.data() + scientific.size(), value,
                                     std::chars_format::scientific);
  const std::string_view exponentForm(scientific.data(),
                                      static_cast<std::size_t>(written.ptr - scientific.data()));

  // "-d.ddde+XX": the sign, the digits without the point, the exponent.
  const std::size_t e = exponentForm.find('e');
  const bool negative = exponentForm.front() == '-';
  std::string_view mantissa = exponentForm.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  std::array<char, 20> digits{};
  std::size_t n = 0;
  for (const char c : mantissa) {
    if (c != '.') digits[n++] = c;
  }
  int exponent = 0;
  const std::string_view exponentText = exponentForm.substr(e + 1);
  std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                  exponentText.data() + exponentText.size(), exponent);

  // The plain form's length, known before it is written: most reals of a line take it.
  const std::string_view all(digits.data(), n);
  const std::size_t sign = negative ? 1 : 0;
  const auto whole = static_cast<std::size_t>(exponent < 0 ? 0 : exponent + 1);  // digits before the point
  std::size_t plainSize = 0;
  if (exponent < 0) {
    plainSize = sign + 2 + static_cast<std::size_t>(-exponent - 1) + n;
  } else if (whole >= n) {
    plainSize = sign + whole + 2;
  } else {
    plainSize = sign + n + 1;
  }
  if (plainSize > exponentForm.size()) {
    text += exponentForm;
    return;
  }
  if (negative) text += '-';
  if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += all;
  } else if (whole >= n) {
    text += all;
    text.append(whole - n, '0');
    text += ".0";
  } else {
    text += all.substr(0, whole);
    text += '.';
    text += all.substr(whole);
  }
}

// One JSON line, written without blanks between tokens. Each value, key or item knows
// from the open object or array whether a comma goes before it.
class JsonLine {
 public:
  JsonLine() { text_.reserve(8192); }

  JsonLine& beginObject() { return open('{'); }
  JsonLine& endObject() { return close('}'); }
  JsonLine& beginArray() { return open('['); }
  JsonLine& endArray() { return close(']'); }

  JsonLine& key(std::string_view name) {
    separate();
    text_ += '"';
    text_ += name;
    text_ += "\":";
    afterKey_ = true;
    return *this;
  }
  // The texts written here are the program's own: digits, signs, points, letters.
  JsonLine& string(std::string_view text) {
    separate();
    text_ += '"';
    text_ += text;
    text_ += '"';
    return *this;
  }
  JsonLine& integer(std::int32_t value) {
    separate();
    std::array<char, 12> digits{};
    auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text_.append(digits.data(), end);
    return *this;
  }
  JsonLine& boolean(bool value) { return literal(value ? "true" : "false"); }
  JsonLine& null() { return literal("null"); }

  // JSON has no infinities or not-a-numbers, which no completed cycle gives anyway.
  JsonLine& real(double value) {
    if (!std::isfinite(value)) return null();
    separate();
    appendReal(text_, value);
    return *this;
  }

  // {"value": the real, "screen": the field as the screen prints it}.
  JsonLine& number(double value) {
    beginObject();
    key("value").real(value);
    key("screen").string(console::editReal(value, console::kDoubleFormat).view());
    return endObject();
  }
  // An observation's keys, for the object that holds them.
  JsonLine& observationKeys(const Observation& observation) {
    key("position").integer(observation.position);
    key("value").real(observation.value);
    return key("screen").string(console::editReal(observation.value, console::kDoubleFormat).view());
  }
  JsonLine& observation(const Observation& observation) {
    return beginObject().observationKeys(observation).endObject();
  }
  JsonLine& summary(const SampleSummary& summary) {
    beginObject();
    key("M").number(summary.M);
    key("VAR").number(summary.VAR);
    key("EQM").number(summary.EQM);
    key("EQMM").number(summary.EQMM);
    return endObject();
  }

  std::string take() {
    text_ += '\n';
    return std::move(text_);
  }

 private:
  // The record nests four deep at most: the line, steps, a step, its summary's number.
  static constexpr std::size_t kMaxDepth = 8;

  void separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (depth_ > 0 && hasItem_[depth_ - 1]) text_ += ',';
    if (depth_ > 0) hasItem_[depth_ - 1] = true;
  }
  JsonLine& literal(std::string_view text) {
    separate();
    text_ += text;
    return *this;
  }
  JsonLine& open(char bracket) {
    separate();
    text_ += bracket;
    hasItem_[depth_++] = false;
    return *this;
  }
  JsonLine& close(char bracket) {
    --depth_;
    text_ += bracket;
    return *this;
  }

  std::string text_;
  std::array<bool, kMaxDepth> hasItem_{};
  std::size_t depth_ = 0;
  bool afterKey_ = false;
};

std::string_view levelName(bool at01) { return at01 ? "0.01" : "0.05"; }

std::string_view verdictName(stats::Verdict verdict) {
  switch (verdict) {
    case stats::Verdict::noneFlagged:
      return "none";
    case stats::Verdict::purged:
      return "purged";
    case stats::Verdict::lost:
      break;
  }
  return "lost";
}

void writeStep(JsonLine& line, const TestStep& step, bool first) {
  line.beginObject();
  line.key("n").integer(step.n);
  line.key("removed");
  if (first) {
    line.null();
  } else {
    line.observation(step.removed);
  }
  line.key("summary").summary(step.summary);
  if (step.tested) {
    line.key("candidate").observation(step.candidate);
    line.key("G").number(step.G);
  } else {
    line.key("candidate").null();
    line.key("G").null();
  }
  line.key("critical").number(step.critical);
  line.key("flagged").boolean(step.flagged);
  line.endObject();
}

// The step (1 for the first) whose flag removed the observation at `position`.
std::int32_t flaggingStep(const GrossErrorTest& test, std::int32_t position) {
  for (std::int32_t i = 1; i <= test.stepCount; ++i) {
    if (test.steps[i].flagged && test.steps[i].candidate.position == position) return i;
  }
  return 0;
}

// Two digits, or four for a year, with leading zeros.
void appendDigits(std::string& text, std::int64_t value, int width) {
  std::array<char, 20> digits{};
  auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  const auto count = static_cast<int>(end - digits.data());
  if (count < width) text.append(static_cast<std::size_t>(width - count), '0');
  text.append(digits.data(), end);
}

}  // namespace

std::string realText(double value) {
  std::string text;
  appendReal(text, value);
  return text;
}

std::string utcText(const console::Port::Time& time, bool withNanoseconds) {
  constexpr std::int64_t kSecondsPerDay = 86400;
  std::int64_t days = time.seconds / kSecondsPerDay;
  std::int64_t second = time.seconds % kSecondsPerDay;
  if (second < 0) {
    second += kSecondsPerDay;
    --days;
  }
  // The civil date of a day count from 1970-01-01, in the proleptic Gregorian calendar,
  // by eras of 400 years (146,097 days) that start on 1 March.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  std::string text;
  appendDigits(text, year, 4);
  text += '-';
  appendDigits(text, month, 2);
  text += '-';
  appendDigits(text, day, 2);
  text += 'T';
  appendDigits(text, second / 3600, 2);
  text += ':';
  appendDigits(text, second / 60 % 60, 2);
  text += ':';
  appendDigits(text, second % 60, 2);
  if (withNanoseconds) {
    text += '.';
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
  text.append(hex.size() - static_cast<std::size_t>(end - hex.data()), '0');
  text.append(hex.data(), end);
  return text;
}

std::string recordLine(const RecordStamp& stamp, std::int32_t cycle, const GrossErrorTest& test) {
  const std::int32_t N = test.N;
  JsonLine line;
  line.beginObject();
  line.key("format").string(kFormat);
  line.key("run").string(stamp.run);
  line.key("cycle").integer(cycle);
  line.key("completed").string(utcText(stamp.completed, false));
  line.key("N").integer(N);
  line.key("level").string(levelName(test.at01));

  line.key("sample").beginArray();
  for (std::int32_t i = 1; i <= N; ++i) line.observation(test.typed[i]);
  line.endArray();

  const TestStep& whole = test.wholeSample();
  line.key("summary").summary(whole.summary);

  line.key("first_test");
  if (whole.tested) {
    line.beginObject();
    line.key("n").integer(N);
    line.key("candidate").observation(whole.candidate);
    line.key("G").number(whole.G);
    line.key("critical").beginObject();
    line.key("0.05").number(stats::kCriticalValues.level05[N]);
    line.key("0.01").number(stats::kCriticalValues.level01[N]);
    line.endObject();
    line.key("reaches").beginObject();
    line.key("0.05").boolean(test.wholeReaches.at05);
    line.key("0.01").boolean(test.wholeReaches.at01);
    line.endObject();
    line.endObject();
  } else {
    line.null();
  }

  line.key("steps").beginArray();
  for (std::int32_t i = 1; i <= test.stepCount; ++i) writeStep(line, test.steps[i], i == 1);
  line.endArray();

  line.key("flagged").beginArray();
  for (std::int32_t i = 1; i <= test.flaggedCount; ++i) {
    line.beginObject().observationKeys(test.flagged[i]);
    line.key("step").integer(flaggingStep(test, test.flagged[i].position));
    line.endObject();
  }
  line.endArray();

  line.key("verdict").string(verdictName(test.verdict));

  line.key("estimate");
  if (const std::optional<stats::Estimate> estimate = test.estimate()) {
    line.beginObject();
    line.key("n").integer(estimate->n);
    line.key("M").number(estimate->summary.M);
    line.key("EQMM").number(estimate->summary.EQMM);
    line.endObject();
  } else {
    line.null();
  }
  line.endObject();
  return line.take();
}

namespace {

// "testg: cannot ... the record file 'FILE': reason" and what follows from it.
std::string recordMessage(std::string_view what, const char* path, int error, std::string_view consequence) {
  std::string message = "testg: cannot ";
  message += what;
  message += " the record file '";
  message += path;
  message += "': ";
  // The run is one thread, so the library's one buffer for the text is safe to use.
  message += std::strerror(error);  // NOLINT(concurrency-mt-unsafe)
  message += consequence;
  return message;
}

}  // namespace

RecordFile::RecordFile(console::Port& port, const char* path)
    : port_(port), path_(path), writing_(path != nullptr) {
  if (path == nullptr) return;
  const console::Port::RecordOpening opening = port.openRecord(path);
  if (opening.error != 0) {
    port.writeError(recordMessage("open", path, opening.error, "\n"));
    port.exit(kUsageError);
  }
  if (opening.isStandardOutput) {
    port.writeError(std::string("testg: cannot open the record file '") + path +
                    "': it is standard output\n");
    port.exit(kUsageError);
  }
  // A line left unfinished in the file stands alone: the first line starts below it.
  fragmentBefore_ = opening.endsInFragment;
  const console::Port::Time start = port.now();
  run_ = runValue(start, start.fixed ? 0 : port.randomBits());
}

void RecordFile::append(std::int32_t cycle, const GrossErrorTest& test) {
  if (!writing_) return;
  std::string line = recordLine({run_, port_.now()}, cycle, test);
  if (fragmentBefore_) {
    std::string below(1, '\n');
    below += line;
    line = std::move(below);
  }
  const console::Port::RecordWrite write = port_.appendRecord(line);
  if (write.error == 0 && write.written == line.size()) {
    fragmentBefore_ = false;
    return;
  }
  writing_ = false;
  lost_ = true;
  // On the console's standard error, as its own reports are: a line of its own.
  std::string message = "\r\n";
  if (write.error != 0) {
    message += recordMessage("write to", path_, write.error, kNotRecorded);
  } else {
    // A part of the line is in the file, a fragment that no reader takes for a cycle.
    message += "testg: cannot write to the record file '";
    message += path_;
    message += "': only ";
    message += std::to_string(write.written);
    message += " of ";
    message += std::to_string(line.size());
    message += " bytes were written";
    message += kNotRecorded;
  }
  port_.writeError(message);
}

}  // namespace testg::dialogue
