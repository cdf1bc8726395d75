#include "dialogue/record.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/console.h"

namespace testg::dialogue {

namespace {

using stats::GrossErrorTest;
using stats::Observation;
using stats::SampleSummary;
using stats::TestStep;

constexpr std::string_view kFormat = "testg-record/1";
constexpr int kUsageError = 2;

// One JSON line, written without blanks between tokens.
class JsonLine {
 public:
  JsonLine() { text_.reserve(8192); }

  JsonLine& raw(std::string_view text) {
    text_ += text;
    return *this;
  }
  // A key of an object; `first` for the first key, which no comma precedes.
  JsonLine& key(std::string_view name, bool first = false) {
    if (!first) text_ += ',';
    text_ += '"';
    text_ += name;
    text_ += "\":";
    return *this;
  }
  // The texts written here are the program's own: digits, signs, points, letters.
  JsonLine& string(std::string_view text) {
    text_ += '"';
    text_ += text;
    text_ += '"';
    return *this;
  }
  JsonLine& integer(std::int32_t value) {
    std::array<char, 12> digits{};
    auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text_.append(digits.data(), end);
    return *this;
  }
  JsonLine& boolean(bool value) { return raw(value ? "true" : "false"); }

  // {"value": shortest decimal, "screen": the field as the screen prints it}.
  JsonLine& number(double value) {
    raw("{");
    key("value", true);
    shortest(value);
    key("screen");
    string(console::editReal(value, console::kDoubleFormat).view());
    return raw("}");
  }
  JsonLine& observation(const Observation& observation) {
    raw("{");
    key("position", true).integer(observation.position);
    key("value");
    shortest(observation.value);
    key("screen").string(console::editReal(observation.value, console::kDoubleFormat).view());
    return raw("}");
  }
  JsonLine& summary(const SampleSummary& summary) {
    raw("{");
    key("M", true).number(summary.M);
    key("VAR").number(summary.VAR);
    key("EQM").number(summary.EQM);
    key("EQMM").number(summary.EQMM);
    return raw("}");
  }

  std::string take() {
    text_ += '\n';
    return std::move(text_);
  }

 private:
  // The shortest decimal that reads back to the same double; JSON has no infinities or
  // not-a-numbers, which no completed cycle gives anyway.
  void shortest(double value) {
    if (!std::isfinite(value)) {
      text_ += "null";
      return;
    }
    std::array<char, 32> digits{};
    auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text_.append(digits.data(), end);
  }

  std::string text_;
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

void writeStep(JsonLine& line, const TestStep& step) {
  line.raw("{");
  line.key("n", true).integer(step.n);
  line.key("summary").summary(step.summary);
  if (step.tested) {
    line.key("candidate").observation(step.candidate);
    line.key("G").number(step.G);
  } else {
    line.key("candidate").raw("null");
    line.key("G").raw("null");
  }
  line.key("critical").number(step.critical);
  line.key("flagged").boolean(step.flagged);
  line.raw("}");
}

}  // namespace

std::string recordLine(std::int32_t cycle, const GrossErrorTest& test) {
  const std::int32_t N = test.N;
  JsonLine line;
  line.raw("{");
  line.key("format", true).string(kFormat);
  line.key("cycle").integer(cycle);
  line.key("N").integer(N);
  line.key("level").string(levelName(test.at01));

  line.key("sample").raw("[");
  for (std::int32_t i = 1; i <= N; ++i) {
    if (i > 1) line.raw(",");
    line.observation(test.typed[i]);
  }
  line.raw("]");

  const TestStep& whole = test.wholeSample();
  line.key("summary").summary(whole.summary);

  line.key("first_test");
  if (whole.tested) {
    line.raw("{");
    line.key("n", true).integer(N);
    line.key("candidate").observation(whole.candidate);
    line.key("G").number(whole.G);
    line.key("critical").raw("{");
    line.key("0.05", true).number(stats::kCriticalValues.level05[N]);
    line.key("0.01").number(stats::kCriticalValues.level01[N]);
    line.raw("}");
    line.key("reaches").raw("{");
    line.key("0.05", true).boolean(test.wholeReaches.at05);
    line.key("0.01").boolean(test.wholeReaches.at01);
    line.raw("}}");
  } else {
    line.raw("null");
  }

  line.key("steps").raw("[");
  for (std::int32_t i = 1; i <= test.stepCount; ++i) {
    if (i > 1) line.raw(",");
    writeStep(line, test.steps[i]);
  }
  line.raw("]");

  line.key("flagged").raw("[");
  for (std::int32_t i = 1; i <= test.flaggedCount; ++i) {
    if (i > 1) line.raw(",");
    line.observation(test.flagged[i]);
  }
  line.raw("]");

  line.key("verdict").string(verdictName(test.verdict));

  line.key("estimate");
  if (const std::optional<stats::Estimate> estimate = test.estimate()) {
    line.raw("{");
    line.key("n", true).integer(estimate->n);
    line.key("M").number(estimate->summary.M);
    line.key("EQMM").number(estimate->summary.EQMM);
    line.raw("}");
  } else {
    line.raw("null");
  }
  line.raw("}");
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
  const int error = port.openRecord(path);
  if (error == 0) return;
  port.writeError(recordMessage("open", path, error, "\n"));
  port.exit(kUsageError);
}

void RecordFile::append(std::int32_t cycle, const GrossErrorTest& test) {
  if (!writing_) return;
  const int error = port_.appendRecord(recordLine(cycle, test));
  if (error == 0) return;
  writing_ = false;
  // On the console's standard error, as its own reports are: a line of its own.
  port_.writeError(recordMessage("write to", path_, error, "; the cycles from here on are not recorded\r\n")
                       .insert(0, "\r\n"));
}

}  // namespace testg::dialogue
