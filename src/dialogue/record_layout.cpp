/*
 * Builds the JSON text of one completed cycle from a finished test. recordLine sets the order of
 * the top-level keys, and the helpers write nested objects into the same JsonWriter, so the order
 * of the calls is the layout and each key must be followed by exactly one value. A part that does
 * not apply is written as null instead of being left out, so the top-level keys are the same on
 * each line. Nothing here touches the file: RecordFile::append takes the returned string and hands
 * it to the port.
 */
#include "dialogue/record_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/console.h"
#include "dialogue/json_writer.h"
#include "dialogue/record_time.h"

namespace testg::dialogue {

namespace {

using stats::GrossErrorTest;
using stats::Observation;
using stats::SampleSummary;
using stats::TestStep;

constexpr std::string_view kFormat = "testg-record/3";

// {"value": the real, "screen": the field as the screen prints it}.
void writeNumber(JsonWriter& line, double value) {
  line.beginObject();
  line.key("value").real(value);
  line.key("screen").string(console::editReal(value, console::kDoubleFormat).view());
  line.endObject();
}

// An observation's keys, for the object that holds them.
void writeObservationKeys(JsonWriter& line, const Observation& observation) {
  line.key("position").integer(observation.position);
  line.key("value").real(observation.value);
  line.key("screen").string(console::editReal(observation.value, console::kDoubleFormat).view());
}

// Gives the observation an object of its own; a flagged item calls writeObservationKeys directly,
// because it adds a further key beside these.
void writeObservation(JsonWriter& line, const Observation& observation) {
  line.beginObject();
  writeObservationKeys(line, observation);
  line.endObject();
}

void writeSummary(JsonWriter& line, const SampleSummary& summary) {
  line.beginObject();
  // The argument is evaluated before the call, so the key is in the text before writeNumber opens
  // its object.
  writeNumber(line.key("M"), summary.M);
  writeNumber(line.key("VAR"), summary.VAR);
  writeNumber(line.key("EQM"), summary.EQM);
  writeNumber(line.key("EQMM"), summary.EQMM);
  line.endObject();
}

std::string_view levelName(bool at01) { return at01 ? "0.01" : "0.05"; }

std::string_view verdictName(stats::Verdict verdict) {
  switch (verdict) {
    case stats::Verdict::noneFlagged:
      return "none";
    case stats::Verdict::purged:
      return "purged";
    case stats::Verdict::lost:
      // Leaves the switch for the return below it, which also answers for a value outside the
      // enumerators.
      break;
  }
  return "lost";
}

// "p" and "p_exact": the p-value of a tested step, both null for a step without a
// candidate.
void writePValue(JsonWriter& line, const std::optional<stats::PValue>& p) {
  if (p) {
    writeNumber(line.key("p"), p->value);
    line.key("p_exact").boolean(p->exact);
  } else {
    line.key("p").null();
    line.key("p_exact").null();
  }
}

void writeStep(JsonWriter& line, const TestStep& step, const std::optional<stats::PValue>& p, bool first) {
  line.beginObject();
  line.key("n").integer(step.n);
  line.key("removed");
  // No observation was taken out before the first step, so its `removed` member is not read.
  if (first) {
    line.null();
  } else {
    writeObservation(line, step.removed);
  }
  writeSummary(line.key("summary"), step.summary);
  // Without a test, candidate and G are null, but the critical value and the flag are still
  // written.
  if (step.tested) {
    writeObservation(line.key("candidate"), step.candidate);
    writeNumber(line.key("G"), step.G);
  } else {
    line.key("candidate").null();
    line.key("G").null();
  }
  writePValue(line, p);
  writeNumber(line.key("critical"), step.critical);
  line.key("flagged").boolean(step.flagged);
  line.endObject();
}

// The step (1 for the first) whose flag removed the observation at `position`.
std::int32_t flaggingStep(const GrossErrorTest& test, std::int32_t position) {
  // Steps count from 1, which leaves 0 free to mean that no flagged step has this position. If
  // step 2 is flagged with its candidate at position 7, position 7 gives 2.
  for (std::int32_t i = 1; i <= test.stepCount; ++i) {
    if (test.steps[i].flagged && test.steps[i].candidate.position == position) return i;
  }
  return 0;
}

}  // namespace

std::string recordLine(const RecordStamp& stamp, std::int32_t cycle, const GrossErrorTest& test) {
  const std::int32_t N = test.N;
  JsonWriter line;
  line.beginObject();
  line.key("format").string(kFormat);
  line.key("run").string(stamp.run);
  line.key("cycle").integer(cycle);
  line.key("completed").string(utcText(stamp.completed, false));
  line.key("N").integer(N);
  line.key("level").string(levelName(test.at01));

  line.key("sample").beginArray();
  // The observations sit in slots 1 to N; slot 0 is not read.
  for (std::int32_t i = 1; i <= N; ++i) writeObservation(line, test.typed[i]);
  line.endArray();

  const TestStep& whole = test.wholeSample();
  writeSummary(line.key("summary"), whole.summary);
  // Each step's p-value, computed once: the first test repeats the first step's.
  std::array<std::optional<stats::PValue>, stats::kMaxSize + 1> p{};
  // Indexed like the steps, so slot 0 stays empty and stepCount may be at most kMaxSize.
  for (std::int32_t i = 1; i <= test.stepCount; ++i) p[static_cast<std::size_t>(i)] = test.steps[i].p();

  line.key("first_test");
  if (whole.tested) {
    line.beginObject();
    line.key("n").integer(N);
    writeObservation(line.key("candidate"), whole.candidate);
    writeNumber(line.key("G"), whole.G);
    writePValue(line, p[1]);
    // Both levels are written whichever one test.at01 selects, while a step carries only one
    // critical value. N is the index into both tables.
    line.key("critical").beginObject();
    writeNumber(line.key("0.05"), stats::kCriticalValues.level05[N]);
    writeNumber(line.key("0.01"), stats::kCriticalValues.level01[N]);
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
  for (std::int32_t i = 1; i <= test.stepCount; ++i) {
    writeStep(line, test.steps[i], p[static_cast<std::size_t>(i)], i == 1);
  }
  line.endArray();

  line.key("flagged").beginArray();
  for (std::int32_t i = 1; i <= test.flaggedCount; ++i) {
    // The object stays open after the observation's keys, so that "step" joins them before
    // endObject.
    writeObservationKeys(line.beginObject(), test.flagged[i]);
    line.key("step").integer(flaggingStep(test, test.flagged[i].position));
    line.endObject();
  }
  line.endArray();

  line.key("verdict").string(verdictName(test.verdict));

  line.key("estimate");
  if (const std::optional<stats::Estimate> estimate = test.estimate()) {
    line.beginObject();
    line.key("n").integer(estimate->n);
    writeNumber(line.key("M"), estimate->summary.M);
    writeNumber(line.key("EQMM"), estimate->summary.EQMM);
    line.endObject();
  } else {
    line.null();
  }
  line.endObject();
  // RecordFile::append adds nothing to this text, so the line feed must already be in it.
  return line.take();
}

}  // namespace testg::dialogue
