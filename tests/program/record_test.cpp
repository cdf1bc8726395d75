// The cycle record (--record FILE): the lines the dialogue appends, parsed back with a
// JSON parser and matched against the screen; the file appended to, kept after a run
// that ends badly, refused before the dialogue when it cannot be opened, and a failing
// write that leaves the dialogue as it is.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/memory_port.h"
#include "dialogue/dialogue.h"
#include "dialogue/real_text.h"
#include "dialogue/record_time.h"
#include "program/build_paths.h"
#include "program/golden_sessions.h"
#include "program/program_run.h"
#include "stats/stats.h"

#if TESTG_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace testg::testing {
namespace {

using console::MemoryPort;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct InProcessRun {
  std::string out;
  std::string err;
  std::string record;
  int status = -1;
};

InProcessRun runInProcess(MemoryPort& port, const char* recordPath) {
  InProcessRun run;
  try {
    dialogue::runDialogue(port, recordPath);
  } catch (const MemoryPort::RunEnded& ended) {
    run.status = ended.status;
  }
  run.out = port.out();
  run.err = port.err();
  run.record = port.record();
  return run;
}

// The record changes nothing on the console: every golden session gives its own bytes
// with a record file, one line per completed cycle.
TEST(Record, LeavesTheDialogueAsItIsAndHasALinePerCompletedCycle) {
  for (const char* name : kGoldenSessions) {
    SCOPED_TRACE(name);
    MemoryPort port(golden(name, ".in"));
    const InProcessRun run = runInProcess(port, "cycles.jsonl");
    EXPECT_EQ(port.recordPath(), "cycles.jsonl");
    EXPECT_EQ(run.out, golden(name, ".out"));
    EXPECT_EQ(run.err, golden(name, ".err"));
    EXPECT_EQ(run.status, std::stoi(golden(name, ".status")));
    EXPECT_EQ(wholeLines(run.record).size(), count(run.out, "IL TEST E'TERMINATO."));
    // One append per line.
    EXPECT_EQ(port.recordAppendCount(), wholeLines(run.record).size());
  }
}

TEST(Record, NothingWithoutARecordFile) {
  MemoryPort port(golden("two_cycles", ".in"));
  const InProcessRun run = runInProcess(port, nullptr);
  EXPECT_EQ(port.recordAppendCount(), 0U);
  EXPECT_EQ(run.out, golden("two_cycles", ".out"));
}

// An append that fails, or that takes only a part of its line, is said once on
// standard error, after the console's own bytes, and nothing more is tried; the dialogue
// goes on with the same bytes, and ends with the status of a record that lacks a cycle.
TEST(Record, AFailingOrShortAppendIsReportedOnce) {
  MemoryPort full(golden("two_cycles", ".in"));
  full.failRecordAppends(28);  // ENOSPC
  const InProcessRun failed = runInProcess(full, "full.jsonl");
  EXPECT_EQ(failed.out, golden("two_cycles", ".out"));
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(full.recordAppendCount(), 1U);
  EXPECT_EQ(failed.err,
            "\r\ntestg: cannot write to the record file 'full.jsonl': No space left on device;"
            " the cycles from here on are not recorded\r\n");

  MemoryPort limited(golden("two_cycles", ".in"));
  limited.shortenRecordAppends(100);
  const InProcessRun cut = runInProcess(limited, "limited.jsonl");
  EXPECT_EQ(cut.out, golden("two_cycles", ".out"));
  EXPECT_EQ(cut.status, 3);
  EXPECT_EQ(limited.recordAppendCount(), 1U) << "no second write completes the line";
  EXPECT_EQ(cut.record.size(), 100U);
  MemoryPort whole(golden("two_cycles", ".in"));
  const std::size_t lineSize = wholeLines(runInProcess(whole, "whole.jsonl").record).at(0).size() + 1;
  EXPECT_EQ(cut.err, "\r\ntestg: cannot write to the record file 'limited.jsonl': only 100 of " +
                         std::to_string(lineSize) +
                         " bytes were written; the cycles from here on are not recorded\r\n");
}

// A file that ends in a fragment: the first line written starts with a line feed, and
// only the first.
TEST(Record, TheFirstLineBelowAFragmentStartsWithALineFeed) {
  MemoryPort port(golden("two_cycles", ".in"));
  port.setRecord("{\"format\":\"tes");
  const InProcessRun run = runInProcess(port, "torn.jsonl");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(port.recordAppendCount(), 2U);
  ASSERT_TRUE(run.record.starts_with("{\"format\":\"tes\n{\"format\":\"testg-record/3\",")) << run.record;
  const std::vector<std::string> kept = wholeLines(run.record);
  ASSERT_EQ(kept.size(), 3U);
  EXPECT_TRUE(kept[2].starts_with("{\"format\":\"testg-record/3\",")) << kept[2];
}

// A record that would be interleaved with the dialogue is refused before it starts.
TEST(Record, StandardOutputOrATerminalIsRefusedAsTheRecord) {
  struct Case {
    console::Port::RecordRefusal refusal;
    const char* path;
    const char* err;
  };
  for (const Case& c : {Case{console::Port::RecordRefusal::standardOutput, "/dev/stdout",
                             "testg: cannot open the record file '/dev/stdout': it is standard output\n"},
                        Case{console::Port::RecordRefusal::terminal, "/dev/tty",
                             "testg: cannot open the record file '/dev/tty': it is a terminal\n"}}) {
    SCOPED_TRACE(c.path);
    MemoryPort port(golden("road", ".in"));
    port.refuseRecord(c.refusal);
    const InProcessRun run = runInProcess(port, c.path);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(Record, AFileThatCannotBeOpenedEndsTheRunBeforeTheDialogue) {
  MemoryPort port(golden("road", ".in"));
  port.failRecordOpen(13);  // EACCES
  const InProcessRun run = runInProcess(port, "locked.jsonl");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "testg: cannot open the record file 'locked.jsonl': Permission denied\n");
  EXPECT_EQ(port.unread(), golden("road", ".in"));
}

// The times of the record in UTC, across leap days, centuries and the last year that
// four digits hold.
TEST(Record, TimesInUtc) {
  struct Case {
    std::int64_t seconds;
    std::int32_t nanoseconds;
    const char* text;
    const char* precise;
  };
  const Case cases[] = {
      {0, 0, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000000000Z"},
      {951782400, 0, "2000-02-29T00:00:00Z", "2000-02-29T00:00:00.000000000Z"},
      {951868799, 999999999, "2000-02-29T23:59:59Z", "2000-02-29T23:59:59.999999999Z"},
      {1709251199, 5, "2024-02-29T23:59:59Z", "2024-02-29T23:59:59.000000005Z"},
      {1766661011, 123456789, "2025-12-25T11:10:11Z", "2025-12-25T11:10:11.123456789Z"},
      {4102444800, 0, "2100-01-01T00:00:00Z", "2100-01-01T00:00:00.000000000Z"},
      // 2100 is not a leap year: February has 28 days.
      {4107542399, 0, "2100-02-28T23:59:59Z", "2100-02-28T23:59:59.000000000Z"},
      {4107542400, 0, "2100-03-01T00:00:00Z", "2100-03-01T00:00:00.000000000Z"},
      {1735689599, 0, "2024-12-31T23:59:59Z", "2024-12-31T23:59:59.000000000Z"},
      {1801396800, 0, "2027-01-31T12:00:00Z", "2027-01-31T12:00:00.000000000Z"},
      {253402300799, 0, "9999-12-31T23:59:59Z", "9999-12-31T23:59:59.000000000Z"},
  };
  for (const Case& c : cases) {
    const console::Port::Time time{c.seconds, c.nanoseconds, false};
    EXPECT_EQ(dialogue::utcText(time, false), c.text);
    EXPECT_EQ(dialogue::utcText(time, true), c.precise);
  }
  EXPECT_EQ(dialogue::runValue({1766661011, 42, false}, 0xabcU), "2025-12-25T11:10:11.000000042Z-00000abc");
  EXPECT_EQ(dialogue::runValue({0, 0, true}, 0xfedcba98U), "1970-01-01T00:00:00.000000000Z-fedcba98");
}

// The run's value comes from the clock at its start and its bits; each line's
// completion from the clock when its cycle completed.
TEST(Record, EachLineNamesItsRunAndWhenItsCycleCompleted) {
  MemoryPort port(golden("two_cycles", ".in"));
  port.setTime({1766661011, 250000000, false});
  port.setRandomBits(0x1234abcdU);
  const InProcessRun run = runInProcess(port, "stamped.jsonl");
  const std::vector<std::string> kept = wholeLines(run.record);
  ASSERT_EQ(kept.size(), 2U);
  for (const std::string& line : kept) {
    EXPECT_NE(line.find(R"("run":"2025-12-25T11:10:11.250000000Z-1234abcd",)"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("completed":"2025-12-25T11:10:11Z",)"), std::string::npos) << line;
  }
}

// ---------------------------------------------------------------- the program

std::vector<std::string> recordOption(const std::string& path) { return {"--record", path}; }

// The record's value of one line's key, from a line as written: `"key":"TEXT"`.
std::string textOf(const std::string& line, const std::string& key) {
  const std::string opening = "\"" + key + "\":\"";
  const std::size_t from = line.find(opening);
  if (from == std::string::npos) return {};
  const std::size_t start = from + opening.size();
  return line.substr(start, line.find('"', start) - start);
}

// The real clock, whatever the environment of the tests says.
const std::vector<std::string> kRealClock = {"SOURCE_DATE_EPOCH"};

// Two runs on one file: the second appends to the first, nothing is truncated, and each
// line names its run: the same value on every line of one run, another for the next.
TEST(RecordFile, TwoRunsAppendToOneFileAndAreToldApart) {
  const std::string path = tempPath("record");
  const ProgramResult first =
      runProgramWith(recordOption(path), golden("road", ".in"), OutputMode::file, kRealClock);
  const ProgramResult second =
      runProgramWith(recordOption(path), golden("two_cycles", ".in"), OutputMode::file, kRealClock);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(first.out, golden("road", ".out"));
  EXPECT_EQ(second.out, golden("two_cycles", ".out"));
  const std::vector<std::string> kept = wholeLines(readFile(path));
  ASSERT_EQ(kept.size(), 3U);
  for (const std::string& line : kept)
    EXPECT_TRUE(line.starts_with(R"({"format":"testg-record/3","run":")")) << line;
  EXPECT_NE(kept[0].find(R"("cycle":1,)"), std::string::npos) << kept[0];
  EXPECT_NE(kept[1].find(R"("cycle":1,)"), std::string::npos) << kept[1];
  EXPECT_NE(kept[2].find(R"("cycle":2,)"), std::string::npos) << kept[2];
  EXPECT_NE(textOf(kept[0], "run"), textOf(kept[1], "run"));
  EXPECT_EQ(textOf(kept[1], "run"), textOf(kept[2], "run"));
  // The run's start and the cycles' completion on the real clock: in order, and this
  // century's.
  for (const std::string& line : kept) {
    const std::string run = textOf(line, "run");
    const std::string completed = textOf(line, "completed");
    EXPECT_EQ(run.size(), 39U) << run;
    EXPECT_EQ(completed.size(), 20U) << completed;
    EXPECT_TRUE(run.starts_with("20")) << run;
    EXPECT_LE(run.substr(0, 19), completed.substr(0, 19));
  }
  std::remove(path.c_str());
}

// With SOURCE_DATE_EPOCH the clock stands still, and the record is the same bytes on
// every machine: those of road.jsonl beside these tests.
TEST(RecordFile, AFixedClockGivesFixedBytes) {
  const std::string path = tempPath("record");
  const std::vector<std::string> fixed = {"SOURCE_DATE_EPOCH=1766661011"};
  const ProgramResult run =
      runProgramWith(recordOption(path), golden("road", ".in"), OutputMode::file, fixed);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(path), readFile(kRoadRecordPath));
  std::remove(path.c_str());
}

// Every whole number of seconds from 0 to the last second of year 9999 sets the clock,
// whatever its digits.
TEST(RecordFile, EveryClockSettingInRangeIsHonoured) {
  struct Case {
    const char* setting;
    const char* completed;
  };
  for (const Case& c : {Case{"SOURCE_DATE_EPOCH=0", "1970-01-01T00:00:00Z"},
                        Case{"SOURCE_DATE_EPOCH=253402300799", "9999-12-31T23:59:59Z"},
                        Case{"SOURCE_DATE_EPOCH=1999999999", "2033-05-18T03:33:19Z"}}) {
    SCOPED_TRACE(c.setting);
    const std::string path = tempPath("record");
    const std::vector<std::string> environment = {c.setting};
    EXPECT_EQ(runProgramWith(recordOption(path), golden("road", ".in"), OutputMode::file, environment).status,
              0);
    const std::vector<std::string> kept = wholeLines(readFile(path));
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(textOf(kept[0], "completed"), c.completed);
    // A fixed clock draws no bits: the run's value is the time alone.
    EXPECT_EQ(textOf(kept[0], "run"), std::string(c.completed, 19) + ".000000000Z-00000000");
    std::remove(path.c_str());
  }
}

// A clock setting that is not a whole number of seconds in years 1970 to 9999 is not a
// clock: the real one is read.
TEST(RecordFile, AClockSettingThatIsNotSecondsIsIgnored) {
  for (const char* setting : {"SOURCE_DATE_EPOCH=", "SOURCE_DATE_EPOCH=-5", "SOURCE_DATE_EPOCH=12.5",
                              "SOURCE_DATE_EPOCH=253402300800", "SOURCE_DATE_EPOCH=1766661011x"}) {
    SCOPED_TRACE(setting);
    const std::string path = tempPath("record");
    const std::vector<std::string> environment = {setting};
    EXPECT_EQ(runProgramWith(recordOption(path), golden("road", ".in"), OutputMode::file, environment).status,
              0);
    const std::vector<std::string> kept = wholeLines(readFile(path));
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_FALSE(textOf(kept[0], "run").ends_with("-00000000")) << kept[0];
    EXPECT_TRUE(textOf(kept[0], "completed").starts_with("20")) << kept[0];
    std::remove(path.c_str());
  }
}

// A run that ends at a value that cannot be read keeps every cycle completed before it;
// the cycle it ends in writes nothing.
TEST(RecordFile, ATypoKeepsTheCompletedCycles) {
  const std::string path = tempPath("record");
  const std::string input = golden("road", ".in");
  // The road cycle twice, answered 1, then a third cycle whose second value is a typo.
  const std::string road = input.substr(0, input.rfind("0\n"));
  const std::string session = road + "1\n" + road + "1\n" + "4\n10.0\n1O.1\n";
  const ProgramResult run = runProgramWith(recordOption(path), session);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("F6103"), std::string::npos) << run.err;
  const std::vector<std::string> kept = wholeLines(readFile(path));
  ASSERT_EQ(kept.size(), 2U);
  EXPECT_NE(kept[1].find(R"("cycle":2,)"), std::string::npos);
  std::remove(path.c_str());

  // A cycle is complete with its report: the end of input at the closing question keeps
  // it.
  const std::string unanswered = tempPath("record");
  const ProgramResult ended = runProgramWith(recordOption(unanswered), road);
  EXPECT_EQ(ended.status, 1);
  EXPECT_NE(ended.err.find("F6501"), std::string::npos) << ended.err;
  EXPECT_EQ(wholeLines(readFile(unanswered)).size(), 1U);
  std::remove(unanswered.c_str());
}

TEST(RecordFile, AFileThatCannotBeOpenedIsRefused) {
  const std::string path = std::string(::testing::TempDir()) + "testg-no-such-folder/record.jsonl";
  const ProgramResult run = runProgramWith(recordOption(path), golden("road", ".in"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "testg: cannot open the record file '" + path + "': No such file or directory\n");
}

TEST(RecordFile, TheOptionNeedsOneFileName) {
  const std::vector<std::string> missing = {"--record"};
  const ProgramResult alone = runProgramWith(missing, golden("road", ".in"));
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(alone.err, "testg: missing file name after '--record'; see 'testg --help'\n");
  const std::vector<std::string> twice = {"--record", "a", "--record", "b"};
  const ProgramResult repeated = runProgramWith(twice, golden("road", ".in"));
  EXPECT_EQ(repeated.status, 2);
  EXPECT_EQ(repeated.err, "testg: repeated argument '--record'; see 'testg --help'\n");
}

// ---------------------------------------------------------------- parsed back

#if TESTG_HAVE_NLOHMANN_JSON

using Json = nlohmann::ordered_json;

// Every number: a JSON real (never an integer, which a reader would keep apart) that
// reads back to a double whose screen editing is the screen text given beside it.
void checkNumber(const Json& number) {
  ASSERT_TRUE(number.is_object()) << number.dump();
  ASSERT_EQ(number.size(), 2U) << number.dump();
  ASSERT_TRUE(number.at("value").is_number_float()) << number.dump();
  const auto value = number.at("value").get<double>();
  EXPECT_EQ(number.at("screen").get<std::string>(), console::editReal(value, console::kDoubleFormat).view())
      << number.dump();
}

void checkObservation(const Json& observation, std::int32_t N) {
  ASSERT_TRUE(observation.is_object()) << observation.dump();
  std::vector<std::string> keys;
  for (const auto& item : observation.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"position", "value", "screen"}));
  const auto position = observation.at("position").get<std::int32_t>();
  EXPECT_GE(position, 1);
  EXPECT_LE(position, N);
  checkNumber(Json{{"value", observation.at("value")}, {"screen", observation.at("screen")}});
}

void checkSummary(const Json& summary) {
  std::vector<std::string> keys;
  for (const auto& item : summary.items()) {
    keys.push_back(item.key());
    checkNumber(item.value());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"M", "VAR", "EQM", "EQMM"}));
}

std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// The screen line that a labelled double fills: the label, then the field of 24.
std::string screenLine(const std::string& label, const Json& number) {
  const std::string screen = number.at("screen").get<std::string>();
  return label + std::string(24 - screen.size(), ' ') + screen;
}

// Every record of every golden session, parsed back: the keys in their order, each
// number consistent with its screen text, and the screen's own lines found on the
// session's standard output at the cycle's place.
TEST(RecordParsed, EveryNumberMatchesTheScreenOfTheGoldenSessions) {
  for (const char* name : kGoldenSessions) {
    SCOPED_TRACE(name);
    MemoryPort port(golden(name, ".in"));
    const InProcessRun run = runInProcess(port, "cycles.jsonl");
    std::size_t screenAt = 0;
    std::int32_t cycle = 0;
    for (const std::string& text : wholeLines(run.record)) {
      const Json record = Json::parse(text);
      ++cycle;
      EXPECT_EQ(keysOf(record), (std::vector<std::string>{"format", "run", "cycle", "completed", "N", "level",
                                                          "sample", "summary", "first_test", "steps",
                                                          "flagged", "verdict", "estimate"}));
      EXPECT_EQ(record.at("format"), "testg-record/3");
      // The in-memory clock stands at the epoch, and draws no bits.
      EXPECT_EQ(record.at("run"), "1970-01-01T00:00:00.000000000Z-00000000");
      EXPECT_EQ(record.at("completed"), "1970-01-01T00:00:00Z");
      EXPECT_TRUE(record.at("cycle").is_number_integer());
      EXPECT_EQ(record.at("cycle").get<std::int32_t>(), cycle);
      const auto N = record.at("N").get<std::int32_t>();
      const std::string level = record.at("level").get<std::string>();
      EXPECT_TRUE(level == "0.05" || level == "0.01") << level;

      ASSERT_EQ(record.at("sample").size(), static_cast<std::size_t>(N));
      std::int32_t position = 0;
      for (const Json& observation : record.at("sample")) {
        checkObservation(observation, N);
        EXPECT_EQ(observation.at("position").get<std::int32_t>(), ++position);
      }
      const Json& summary = record.at("summary");
      checkSummary(summary);

      // The first summary report of this cycle, on the screen after the last one.
      const std::size_t reportAt =
          run.out.find(screenLine("               MEDIA...........M = ", summary.at("M")), screenAt);
      ASSERT_NE(reportAt, std::string::npos);
      for (const auto& [label, key] : {std::pair{"            VARIANZA.........VAR = ", "VAR"},
                                       std::pair{"ERRORE QUADRATICO MEDIO....E.Q.M.= ", "EQM"},
                                       std::pair{"E.Q.M. DELLA MEDIA.......E.Q.M.M.= ", "EQMM"}}) {
        EXPECT_NE(run.out.find(screenLine(label, summary.at(key)), reportAt), std::string::npos) << key;
      }
      screenAt = reportAt + 1;

      const Json& first = record.at("first_test");
      if (!first.is_null()) {
        EXPECT_EQ(keysOf(first),
                  (std::vector<std::string>{"n", "candidate", "G", "p", "p_exact", "critical", "reaches"}));
        EXPECT_EQ(first.at("p"), record.at("steps").at(0).at("p"));
        EXPECT_EQ(first.at("p_exact"), record.at("steps").at(0).at("p_exact"));
        EXPECT_EQ(first.at("n").get<std::int32_t>(), N);
        checkObservation(first.at("candidate"), N);
        checkNumber(first.at("G"));
        checkNumber(first.at("critical").at("0.05"));
        checkNumber(first.at("critical").at("0.01"));
        EXPECT_EQ(keysOf(first.at("reaches")), (std::vector<std::string>{"0.05", "0.01"}));
        const double G = first.at("G").at("value").get<double>();
        EXPECT_EQ(first.at("reaches").at("0.05").get<bool>(),
                  G >= first.at("critical").at("0.05").at("value").get<double>());
      }

      const Json& steps = record.at("steps");
      ASSERT_GE(steps.size(), 1U);
      std::int32_t n = N;
      for (std::size_t i = 0; i < steps.size(); ++i) {
        const Json& step = steps[i];
        EXPECT_EQ(keysOf(step), (std::vector<std::string>{"n", "removed", "summary", "candidate", "G", "p",
                                                          "p_exact", "critical", "flagged"}));
        EXPECT_EQ(step.at("n").get<std::int32_t>(), n--);
        // Each step after the first tests the sample less the candidate that the step
        // before it flagged.
        if (i == 0) {
          EXPECT_TRUE(step.at("removed").is_null());
        } else {
          EXPECT_EQ(step.at("removed"), steps[i - 1].at("candidate"));
          EXPECT_TRUE(steps[i - 1].at("flagged").get<bool>());
        }
        checkSummary(step.at("summary"));
        checkNumber(step.at("critical"));
        if (step.at("candidate").is_null()) {
          EXPECT_TRUE(step.at("G").is_null());
          EXPECT_TRUE(step.at("p").is_null());
          EXPECT_TRUE(step.at("p_exact").is_null());
          EXPECT_FALSE(step.at("flagged").get<bool>());
        } else {
          checkObservation(step.at("candidate"), N);
          checkNumber(step.at("G"));
          // The p-value of the step's own size and G.
          checkNumber(step.at("p"));
          const stats::PValue p = stats::pValue(n + 1, step.at("G").at("value").get<double>());
          EXPECT_EQ(step.at("p").at("value").get<double>(), p.value);
          EXPECT_EQ(step.at("p_exact").get<bool>(), p.exact);
          EXPECT_EQ(step.at("flagged").get<bool>(),
                    step.at("G").at("value").get<double>() >= step.at("critical").at("value").get<double>());
        }
      }
      EXPECT_EQ(steps[0].at("summary"), summary);

      // The flagged values, listed on the screen from the last flagged to the first.
      const Json& flagged = record.at("flagged");
      std::string listed;
      for (std::size_t i = 0; i < flagged.size(); ++i) {
        // The k-th flagged value is the candidate that step k flagged.
        EXPECT_EQ(keysOf(flagged[i]), (std::vector<std::string>{"position", "value", "screen", "step"}));
        EXPECT_EQ(flagged[i].at("step").get<std::size_t>(), i + 1);
        const Json& step = steps.at(i);
        EXPECT_TRUE(step.at("flagged").get<bool>());
        EXPECT_EQ(step.at("candidate").at("position"), flagged[i].at("position"));
        EXPECT_EQ(step.at("candidate").at("value"), flagged[i].at("value"));
      }
      for (auto it = flagged.rbegin(); it != flagged.rend(); ++it) {
        checkNumber(Json{{"value", it->at("value")}, {"screen", it->at("screen")}});
        const std::string screen = it->at("screen").get<std::string>();
        listed += "\r\n" + std::string(24 - screen.size(), ' ') + screen;
      }
      if (!flagged.empty()) {
        EXPECT_NE(run.out.find(listed + "\r\n", screenAt), std::string::npos) << listed;
      }

      const std::string verdict = record.at("verdict").get<std::string>();
      const Json& estimate = record.at("estimate");
      if (verdict == "none") {
        EXPECT_TRUE(flagged.empty());
        EXPECT_EQ(estimate.at("n").get<std::int32_t>(), N);
        EXPECT_EQ(estimate.at("M"), summary.at("M"));
        EXPECT_EQ(estimate.at("EQMM"), summary.at("EQMM"));
      } else if (verdict == "purged") {
        EXPECT_EQ(keysOf(estimate), (std::vector<std::string>{"n", "M", "EQMM"}));
        EXPECT_EQ(estimate.at("n").get<std::int32_t>(), N - static_cast<std::int32_t>(flagged.size()));
        checkNumber(estimate.at("M"));
        checkNumber(estimate.at("EQMM"));
        EXPECT_NE(run.out.find(screenLine("       MEDIA...........M = ", estimate.at("M")), screenAt),
                  std::string::npos);
        EXPECT_NE(run.out.find(screenLine("  E.Q.M. DELLA MEDIA.....= ", estimate.at("EQMM")), screenAt),
                  std::string::npos);
      } else {
        EXPECT_EQ(verdict, "lost");
        EXPECT_TRUE(estimate.is_null());
        EXPECT_NE(run.out.find("PERDEREBBE DI SIGNIFICATIVITA'.", screenAt), std::string::npos);
      }
    }
  }
}

// The road of one cycle as the record gives it, value for value.
TEST(RecordParsed, TheRoadOfOneCycle) {
  MemoryPort port(golden("road", ".in"));
  const InProcessRun run = runInProcess(port, "road.jsonl");
  const std::vector<std::string> kept = wholeLines(run.record);
  ASSERT_EQ(kept.size(), 1U);
  const Json record = Json::parse(kept[0]);
  EXPECT_EQ(record.at("N"), 6);
  EXPECT_EQ(record.at("level"), "0.05");
  EXPECT_EQ(record.at("sample")[0].dump(), R"({"position":1,"value":10.02,"screen":"10.020000000000000"})");
  EXPECT_EQ(record.at("summary").at("M").dump(),
            R"({"value":10.091666666666667,"screen":"10.091666666666670"})");
  EXPECT_EQ(record.at("summary").at("VAR").dump(),
            R"({"value":0.04061666666666665,"screen":"4.061666666666665E-002"})");
  EXPECT_EQ(record.at("first_test").at("candidate").at("position"), 5);
  EXPECT_EQ(record.at("first_test").at("critical").at("0.05").at("value"), 1.822);
  EXPECT_EQ(record.at("first_test").at("reaches").dump(), R"({"0.05":true,"0.01":true})");
  ASSERT_EQ(record.at("steps").size(), 2U);
  EXPECT_EQ(record.at("steps")[1].at("candidate").at("position"), 2);
  EXPECT_EQ(record.at("steps")[1].at("flagged"), false);
  EXPECT_EQ(record.at("steps")[1].at("removed").dump(),
            R"({"position":5,"value":10.5,"screen":"10.500000000000000"})");
  EXPECT_EQ(record.at("flagged").dump(),
            R"([{"position":5,"value":10.5,"screen":"10.500000000000000","step":1}])");
  EXPECT_EQ(record.at("verdict"), "purged");
  EXPECT_EQ(record.at("estimate").at("n"), 5);
  EXPECT_EQ(record.at("estimate").at("M").dump(), R"({"value":10.01,"screen":"10.010000000000000"})");
  // The line as written: no blanks between tokens, ended by one line feed.
  EXPECT_EQ(kept[0].find(' '), std::string::npos);
}

// Reals as the record writes them, read back by a reader that keeps integers apart from
// reals: each a real, bit for bit the double written, the sign of zero kept.
TEST(RecordParsed, EveryRealReadsBackAsARealWithEveryBit) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {5.0, "5.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {100.0, "100.0"},  // as long as 1e+02: the plain form
      {1500.0, "1500.0"},
      {-2.5, "-2.5"},
      {10.02, "10.02"},
      {0.04061666666666665, "0.04061666666666665"},
      {1e-5, "1e-05"},
      {0.001, "0.001"},
      {1e19, "1e+19"},
      {3333333333333333504.0, "3333333333333333500.0"},  // shorter than 3.3333333333333335e+18
      {9223372036854775808.0, "9223372036854776000.0"},  // 2^63: as long as the exponent form
      {-1e21, "-1e+21"},
      {1e22, "1e+22"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-1.5e300, "-1.5e+300"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},  // the least normal
      {4.9406564584124654e-324, "5e-324"},                   // the least subnormal
      {-1e-310, "-1e-310"},
      {0.0001, "1e-04"},  // one character shorter than 0.0001
      {1000.0, "1e+03"},  // one character shorter than 1000.0
      {1.2345678901234567e+100, "1.2345678901234567e+100"},
      {-2.2250738585072014e-308, "-2.2250738585072014e-308"},  // the longest form: 24 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = dialogue::realText(c.value);
    EXPECT_EQ(text, c.text);
    const Json read = Json::parse(text);
    ASSERT_TRUE(read.is_number_float());
    const auto back = read.get<double>();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(c.value));
  }
}

// The record of a run in memory of `input`, which ends at the closing question: each
// line parsed.
std::vector<Json> recordOfRun(const std::string& input) {
  MemoryPort port(input);
  const InProcessRun run = runInProcess(port, "run.jsonl");
  EXPECT_EQ(run.status, 0);
  std::vector<Json> parsed;
  for (const std::string& line : wholeLines(run.record)) parsed.push_back(Json::parse(line));
  return parsed;
}

// The same through a whole run: typed values whose whole numbers and magnitudes an
// integer or a 64-bit reader would get wrong, a mean above 2^63, a subnormal.
TEST(RecordParsed, TypedValuesComeBackAsTyped) {
  const std::vector<Json> kept =
      recordOfRun("4\n5.0\n1E19\n4.9E-324\n-7.0\n0.05\n1\n3\n1E19\n2E19\n3E19\n0.05\n0\n");
  ASSERT_EQ(kept.size(), 2U);
  const std::vector<std::vector<double>> typed = {{5.0, 1e19, 4.9406564584124654e-324, -7.0},
                                                  {1e19, 2e19, 3e19}};
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Json& record = kept[i];
    const Json& sample = record.at("sample");
    ASSERT_EQ(sample.size(), typed[i].size());
    for (std::size_t j = 0; j < sample.size(); ++j) {
      ASSERT_TRUE(sample[j].at("value").is_number_float()) << sample[j].dump();
      EXPECT_EQ(sample[j].at("value").get<double>(), typed[i][j]) << sample[j].dump();
    }
  }
  const Json& second = kept[1];
  ASSERT_TRUE(second.at("summary").at("M").at("value").is_number_float());
  EXPECT_EQ(second.at("summary").at("M").at("value").get<double>(), 2e19);
  EXPECT_EQ(second.at("estimate").at("M").at("value").get<double>(), 2e19);
}

// A whole sample that is tested and not flagged still has its first test, the step's
// own: 4 of 1, 2, 4 is the candidate, G = (5/3) / sqrt(7/3) below both critical values.
TEST(RecordParsed, AFirstTestThatFlagsNothing) {
  const std::vector<Json> kept = recordOfRun("3\n1\n2\n4\n0.05\n0\n");
  ASSERT_EQ(kept.size(), 1U);
  const Json& record = kept[0];
  const Json& first = record.at("first_test");
  ASSERT_TRUE(first.is_object()) << first.dump();
  EXPECT_EQ(first.at("n"), 3);
  EXPECT_EQ(first.at("candidate").at("position"), 3);
  const Json& step = record.at("steps").at(0);
  EXPECT_EQ(first.at("candidate"), step.at("candidate"));
  EXPECT_EQ(first.at("G"), step.at("G"));
  EXPECT_NEAR(first.at("G").at("value").get<double>(), 1.0910894511799619, 1e-15);
  EXPECT_EQ(first.at("critical").at("0.05").at("value"), 1.153);
  EXPECT_EQ(first.at("critical").at("0.01").at("value"), 1.154);
  EXPECT_EQ(first.at("reaches").dump(), R"({"0.05":false,"0.01":false})");
  EXPECT_EQ(step.at("flagged"), false);
  EXPECT_EQ(record.at("verdict"), "none");
}

// A session of `values` at level 0.05, answered 0.
std::string sessionOf(const std::vector<const char*>& values) {
  std::string input = std::to_string(values.size()) + "\n";
  for (const char* value : values) input += std::string(value) + "\n";
  return input + "0.05\n0\n";
}

// Which typed position an extreme with equal copies takes: the largest value is the
// first of its copies as typed, the smallest the last. The screen shows values alone,
// so only the record tells; at N = 25 the whole sample's first and last positions too.
TEST(RecordParsed, EqualExtremesTakeTheirTypedPositions) {
  struct Case {
    const char* what;
    std::vector<const char*> values;
    std::vector<std::int32_t> candidates;  // each step's candidate, by typed position
    std::vector<std::int32_t> flagged;
  };
  const std::vector<const char*> tens = {
      "10.01", "9.99", "10.02", "9.98", "10.00", "10.03", "9.97", "10.01", "9.99", "10.02", "9.98", "10.00",
      "10.01", "9.99", "10.02", "9.98", "10.00", "10.01", "9.99", "10.02", "9.98", "10.00", "10.01"};
  auto withTwo = [&](const char* value, std::size_t first, std::size_t second) {
    std::vector<const char*> values = tens;
    values.insert(values.begin() + static_cast<std::ptrdiff_t>(first - 1), value);
    values.insert(values.begin() + static_cast<std::ptrdiff_t>(second - 1), value);
    return values;
  };
  const Case cases[] = {
      {"the largest, not flagged", {"10.0", "5.0", "10.0", "5.1", "4.9"}, {1}, {}},
      {"the smallest, not flagged", {"1.0", "5.0", "1.0", "5.1", "4.9"}, {3}, {}},
      // Positions 4 and 19 of 25 hold 11.0: the first copy goes, then the second.
      {"the largest at N = 25", withTwo("11.0", 4, 19), {4, 19, 8}, {4, 19}},
      // Positions 1 and 25 hold 9.0: the last copy goes, then the first.
      {"the smallest at N = 25", withTwo("9.0", 1, 25), {25, 1, 8}, {25, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPort port(sessionOf(c.values));
    const InProcessRun run = runInProcess(port, "equal.jsonl");
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> kept = wholeLines(run.record);
    ASSERT_EQ(kept.size(), 1U);
    const Json record = Json::parse(kept[0]);
    const Json& sample = record.at("sample");
    ASSERT_EQ(sample.size(), c.values.size());
    for (std::size_t i = 0; i < sample.size(); ++i) {
      EXPECT_EQ(sample[i].at("position"), i + 1);
      EXPECT_EQ(sample[i].at("value").get<double>(), std::stod(c.values[i]));
    }
    std::vector<std::int32_t> candidates;
    for (const Json& step : record.at("steps")) candidates.push_back(step.at("candidate").at("position"));
    EXPECT_EQ(candidates, c.candidates);
    std::vector<std::int32_t> flagged;
    for (const Json& observation : record.at("flagged")) flagged.push_back(observation.at("position"));
    EXPECT_EQ(flagged, c.flagged);
    // Each later step removed the one flagged before it, by the same position.
    for (std::size_t i = 1; i < record.at("steps").size(); ++i) {
      EXPECT_EQ(record.at("steps")[i].at("removed").at("position"), c.flagged.at(i - 1));
    }
  }
}

// A hundred cycles and more in one run: every line whole and numbered in turn, the
// 100th with its three digits.
TEST(RecordParsed, AHundredAndOneCycles) {
  std::string input;
  for (int cycle = 1; cycle <= 101; ++cycle)
    input += "3\n5.0\n5.5\n6.0\n0.05\n" + std::string(cycle < 101 ? "1\n" : "0\n");
  MemoryPort port(input);
  const InProcessRun run = runInProcess(port, "many.jsonl");
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> kept = wholeLines(run.record);
  ASSERT_EQ(kept.size(), 101U);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Json record = Json::parse(kept[i]);
    EXPECT_EQ(record.at("cycle"), i + 1);
    EXPECT_EQ(record.at("sample").size(), 3U);
  }
  EXPECT_NE(kept[99].find(R"("cycle":100,"completed")"), std::string::npos) << kept[99].substr(0, 120);
}

#else

TEST(RecordParsed, SkippedWithoutAJsonParser) { GTEST_SKIP() << "nlohmann-json3-dev is not installed"; }

#endif

}  // namespace
}  // namespace testg::testing
