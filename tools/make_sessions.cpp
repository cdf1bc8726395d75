// Writes reproducible whole sessions: each is the standard input of one run of testg. The
// same seed gives the same bytes on every machine (the generator draws from SplitMix64,
// not from the standard library's distributions, whose results differ between library
// implementations).
//
// About two thirds of the sessions are valid: one to four cycles, sizes 3 to 25 after
// rejected sizes, observations of many magnitudes in every written form (decimals,
// exponents with E, D or a bare sign, repeat counts, null values, blank lines, TABs,
// commas and trailing text), both levels in many forms after rejected levels, samples
// with outliers that the test purges, and every form of the closing answer. The others
// end with one run-time error each, cycling through every code that a redirected input
// can reach, and the floating-point overflow of huge observations.
//
// Usage:
//   make_sessions SEED COUNT DIRECTORY
//     writes DIRECTORY/sNNNNN.in for N = 0 to COUNT-1 and prints nothing (the sessions that
//     scripts/cross-check and scripts/toolchain-check run on two builds);
//   make_sessions --cycles CYCLES [SEED]
//     writes one session of CYCLES everyday cycles to standard output, ending normally:
//     the long session of the benchmarks (SEED defaults to 1). Its cycles are plain on
//     purpose, so that the benchmarks weigh the usual work: sizes 3 to 25, observations of
//     a few magnitudes written with a fixed number of decimals (now and then with an
//     exponent or leading blanks), about a third of the samples with one or two gross
//     errors, both levels, now and then a rejected size or level; 1 between cycles, 0 at
//     the end.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "split_mix64.h"

namespace {

// The ways a session can end, besides the normal end.
enum class Ending {
  normal,
  F6100,
  F6101,
  F6102,
  F6103,
  F6104,
  F6302,
  F6303,
  F6501,
  F6502,
  F6503,
  F6504,
  M6104
};
constexpr std::array kErrorEndings = {Ending::F6100, Ending::F6101, Ending::F6102, Ending::F6103,
                                      Ending::F6104, Ending::F6302, Ending::F6303, Ending::F6501,
                                      Ending::F6502, Ending::F6503, Ending::F6504, Ending::M6104};

// The prompts at which a value is read.
enum class Prompt { size, observation, level, answer };

std::string digitsIn(std::uint64_t value, unsigned radix, bool upper) {
  const char* digits =
      upper ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % radix]);
    value /= radix;
  } while (value != 0);
  return text;
}

class SessionWriter {
 public:
  explicit SessionWriter(Random& random) : random_(random), lineEnd_(random.chance(25) ? "\r\n" : "\n") {}

  std::string take() { return std::move(text_); }

  // One input line that holds `value`, with blanks or empty lines before it now and then
  // and one of the endings that leave the value as it is.
  void line(std::string_view value) {
    if (random_.chance(5)) text_ += random_.chance(50) ? lineEnd_ : std::string(" \t ") + lineEnd_;
    if (random_.chance(15)) text_ += random_.pick(kLeads);
    text_ += value;
    if (random_.chance(25)) text_ += random_.pick(kTails);
    text_ += lineEnd_;
  }
  // A line written exactly as given, for the values that end a run.
  void rawLine(std::string_view value) {
    text_ += value;
    text_ += lineEnd_;
  }
  void raw(std::string_view bytes) { text_ += bytes; }

  // A line that supplies no value: the variable keeps what it held.
  void nullLine() { line(random_.pick(kNulls)); }

  // An integer in one of its written forms.
  std::string integer(std::int32_t value) {
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative
                                        ? 0ULL - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                        : static_cast<std::uint64_t>(value);
    std::string text(negative ? 1 : 0, '-');
    switch (random_.range(0, 7)) {
      case 0:
        if (!negative) text += '+';
        text += digitsIn(magnitude, 10, false);
        break;
      case 1:
        text += "00";
        text += digitsIn(magnitude, 10, false);
        break;
      case 2:
        text += "16#";
        text += digitsIn(magnitude, 16, random_.chance(50));
        break;
      case 3:
        text += '#';
        text += digitsIn(magnitude, 16, random_.chance(50));
        break;
      case 4: {
        const auto radix = static_cast<unsigned>(random_.pick(std::array{2, 3, 7, 8, 10, 36}));
        text += digitsIn(radix, 10, false);
        text += '#';
        text += digitsIn(magnitude, radix, random_.chance(50));
        break;
      }
      case 5:
        text.insert(0, digitsIn(static_cast<std::uint64_t>(random_.range(1, 9)), 10, false) + "*");
        text += digitsIn(magnitude, 10, false);
        break;
      default:
        text += digitsIn(magnitude, 10, false);
        break;
    }
    return text;
  }

  // The real significand × 10^exponent in one of its written forms.
  std::string real(std::int64_t significand, int exponent) {
    const bool negative = significand < 0;
    std::string digits = std::to_string(negative ? -significand : significand);
    if (random_.chance(5)) {
      // Digits beyond the eighteenth, which the conversion drops; the value stays the same size.
      const std::string extra = std::to_string(random_.next());
      digits += extra;
      exponent -= static_cast<int>(extra.size());
    }
    const int count = static_cast<int>(digits.size());
    std::string text = negative ? "-" : (random_.chance(10) ? "+" : "");
    const int pointAt = count + exponent;  // digits before the decimal point in plain notation
    const int form = static_cast<int>(random_.range(0, 9));
    if (form < 4 && pointAt >= -6 && pointAt <= 24) {
      if (pointAt <= 0) {
        text +=
            (random_.chance(50) ? "0." : ".") + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
      } else if (pointAt >= count) {
        text += digits + std::string(static_cast<std::size_t>(pointAt - count), '0');
        if (random_.chance(50)) text += ".";
        if (random_.chance(20)) text += "000";  // trailing zeros after the point
      } else {
        text += digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
                digits.substr(static_cast<std::size_t>(pointAt));
      }
      return text;
    }
    // Exponent forms: one digit before the point, or all digits as an integer.
    int written = exponent;
    if (random_.chance(60)) {
      text += digits.front();
      if (count > 1 || random_.chance(50)) text += '.';
      text.append(digits, 1);
      written = exponent + count - 1;
    } else {
      text += digits;
    }
    const std::string sign = written < 0 ? "-" : (random_.chance(50) ? "+" : "");
    switch (form % 5) {
      case 0:
        text += "E" + sign;
        break;
      case 1:
        text += "e" + sign;
        break;
      case 2:
        text += "D" + sign;
        break;
      case 3:
        text += "d" + sign;
        break;
      default:
        text += written < 0 ? "-" : "+";  // bare-sign exponent
        break;
    }
    text += std::to_string(written < 0 ? -written : written);
    return text;
  }

  // An observation line, sometimes with a repeat count or a null value.
  void observation(std::int64_t significand, int exponent, bool allowNull) {
    if (allowNull && random_.chance(3)) {
      nullLine();
      return;
    }
    std::string value = real(significand, exponent);
    if (random_.chance(8)) value = std::to_string(random_.range(1, 30)) + "*" + value;
    line(value);
  }

 private:
  static constexpr std::array<const char*, 6> kLeads = {" ", "  ", "\t", " \t", "\t\t ", "      "};
  static constexpr std::array<const char*, 9> kTails = {" ",      "\t",     ",",       "/",  " 17 18",
                                                        ", 3, 4", " ABC !", "\t(1,2)", " 'x"};
  static constexpr std::array<const char*, 6> kNulls = {",", " ,", "/", "\t/ 5", "2* ", "''"};

  Random& random_;
  std::string lineEnd_;
  std::string text_;
};

// Picks the values of one sample: a centre with noise, often with outliers far away.
struct SamplePlan {
  std::vector<std::int64_t> significands;
  int exponent = 0;
};

SamplePlan planSample(Random& random, int n) {
  SamplePlan plan;
  const int scale = static_cast<int>(random.range(0, 99));
  if (scale < 5) {
    plan.exponent = static_cast<int>(random.range(-330, -300));  // subnormal and underflowing squares
  } else if (scale < 10) {
    plan.exponent = static_cast<int>(random.range(60, 140));
  } else {
    plan.exponent = static_cast<int>(random.range(-12, 8));
  }
  const std::int64_t centre = random.range(1000, 99999999) * (random.chance(10) ? -1 : 1);
  const std::int64_t spread = random.chance(5) ? 0 : random.range(1, 500);
  for (int i = 0; i < n; ++i) plan.significands.push_back(centre + random.range(-spread, spread));
  const int shape = static_cast<int>(random.range(0, 9));
  if (shape < 5) {
    // One to three outliers, on either side.
    const int outliers = static_cast<int>(random.range(1, std::min(3, n - 1)));
    for (int k = 0; k < outliers; ++k) {
      const auto at = static_cast<std::size_t>(random.range(0, n - 1));
      const std::int64_t away = (spread + 1) * random.range(5, 200);
      plan.significands[at] = centre + (random.chance(50) ? away : -away);
    }
  } else if (shape == 5) {
    // All equal but one: the test flags it whatever the size.
    for (auto& value : plan.significands) value = centre;
    plan.significands[static_cast<std::size_t>(random.range(0, n - 1))] = centre + random.range(1, 9);
  }
  return plan;
}

constexpr std::array<const char*, 12> kRejectedSizes = {
    "26", "65539", "2", "0", "-1", "-7", "2147483647", "100", "16#FFFFFFFF", "1", ",", "2*"};
constexpr std::array<const char*, 15> kLevels01 = {".01",  "0.01",   "0.010",        "1E-2",  "1e-2",
                                                   "1d-2", "1D-2",   "1.0-2",        "10E-3", "0.0100",
                                                   "+.01", "1*0.01", "0.0099999999", "1-2",   "100D-4"};
constexpr std::array<const char*, 12> kLevels05 = {"0.05",        "0.050", ".05",    "5E-2",
                                                   "5d-2",        "5-2",   "0.5-1",  "50E-3",
                                                   "0.050000001", "+5D-2", "2*0.05", "5.E-2"};
constexpr std::array<const char*, 14> kRejectedLevels = {"0.1",   "0.02",  "0.0500001", "1",     "0",
                                                         "-0.05", ",",     "5E-3",      "1E-30", "3.4E38",
                                                         "1E-50", "0.011", "''",        "-.01"};
constexpr std::array<const char*, 7> kContinue = {"1", "+1", "01", "16#1", "2#1", "1*1", "3*1"};
constexpr std::array<const char*, 7> kStop = {"0", "2", "-1", "65537", "16#FFFFFFFF", "-0", "#0"};

// The erroneous line for an ending at a prompt that reads `prompt`.
std::string faultyValue(Random& random, Ending ending, Prompt prompt) {
  const bool integer = prompt == Prompt::size || prompt == Prompt::answer;
  switch (ending) {
    case Ending::F6100:
      return integer ? random.pick(std::array{"2147483648", "-2147483648", "99999999999", "16#100000000",
                                              "4294967296"})
                     : random.pick(std::array{"99999999999*5", "4294967296*1"});
    case Ending::F6101:
      return integer ? random.pick(std::array{"abc", "3.5", "5.", "1E3", "2#102", "x", "5-", "--1"})
                     : random.pick(std::array{"x*7", "1.5*3", "a*1"});
    case Ending::F6302:
      return random.pick(std::array{"16#1#0", "#1#", "8#7#7"});
    case Ending::F6303:
      return random.pick(std::array{"1#0", "37#5", "99#1", "-1#1"});
    case Ending::F6102:
      return random.pick(std::array{"..", "..5", "-..", ".. 3", "+..1E2"});
    case Ending::F6103:
      return random.chance(20)
                 ? std::string(101, '1')
                 : random.pick(std::array{"1E", "1.2.3", "abc", "12x", "1E+", "5.0.0", "1D", "0x10"});
    case Ending::F6104:
      return prompt == Prompt::level
                 ? random.pick(std::array{"3.5E38", "-3.5E38", "1E39", "1E400"})
                 : random.pick(std::array{"1E400", "-2E308", "1.7976931348623159E308", "1E309", "1D999"});
    case Ending::F6502:
      return random.pick(std::array{"0*7", "-1*5", "0*", "-3*1"});
    case Ending::F6503:
      return random.pick(std::array{"2*3*4", "3*2*1", "5*2*"});
    case Ending::F6504:
      return random.pick(std::array{"(1,2)", "'a'", "(5)", "'12'", "(1.5 )"});
    default:
      return "";
  }
}

class SessionMaker {
 public:
  SessionMaker(Random& random, Ending ending) : random_(random), ending_(ending), out_(random) {}

  std::string make() {
    const int cycles = static_cast<int>(random_.range(1, 4));
    // An error comes in the last cycle, at a prompt that can reach it.
    for (int cycle = 1; cycle <= cycles; ++cycle) {
      const bool last = cycle == cycles;
      if (!runCycle(last)) break;
    }
    return out_.take();
  }

 private:
  // True when the error (if any) has not been placed yet and the cycle ended normally.
  bool runCycle(bool last) {
    Prompt errorAt = Prompt::answer;
    int errorObservation = -1;
    const bool failing = last && ending_ != Ending::normal;
    if (failing) errorAt = choosePrompt();

    // Size, after rejected sizes.
    for (int rejected = static_cast<int>(random_.range(0, 3)) * (random_.chance(40) ? 1 : 0); rejected > 0;
         --rejected) {
      const std::string size = random_.pick(kRejectedSizes);
      if (size == "," || size == "2*") {
        // A null value keeps the size: at the first prompt of a cycle it is 0.
        out_.nullLine();
      } else {
        out_.line(size);
      }
    }
    if (failing && errorAt == Prompt::size) return fail(Prompt::size);
    const int n = static_cast<int>(random_.range(3, 25));
    out_.line(out_.integer(n));

    // Observations.
    if (failing && errorAt == Prompt::observation)
      errorObservation = static_cast<int>(random_.range(0, n - 1));
    if (failing && ending_ == Ending::M6104) {
      overflowingSample(n);
      return false;
    }
    const SamplePlan plan = planSample(random_, n);
    for (int i = 0; i < n; ++i) {
      if (i == errorObservation) return fail(Prompt::observation);
      out_.observation(plan.significands[static_cast<std::size_t>(i)], plan.exponent, true);
    }

    // Level, after rejected levels.
    for (int rejected = random_.chance(30) ? static_cast<int>(random_.range(1, 3)) : 0; rejected > 0;
         --rejected) {
      out_.line(random_.pick(kRejectedLevels));
    }
    if (failing && errorAt == Prompt::level) return fail(Prompt::level);
    out_.line(random_.chance(50) ? random_.pick(kLevels01) : random_.pick(kLevels05));

    // Closing answer. A null value leaves the previous answer: 0 before any, 1 after one.
    if (failing) return fail(Prompt::answer);
    if (!last) {
      if (answeredOne_ && random_.chance(10)) {
        out_.nullLine();
      } else {
        out_.line(random_.pick(kContinue));
      }
      answeredOne_ = true;
      return true;
    }
    if (!answeredOne_ && random_.chance(10)) {
      out_.nullLine();
    } else {
      const std::string stop = random_.pick(kStop);
      // The last line sometimes lacks its line end, and text after the end is never read.
      if (random_.chance(10)) {
        out_.raw(stop);
      } else {
        out_.line(stop);
        if (random_.chance(10)) out_.rawLine("1");
      }
    }
    return false;
  }

  Prompt choosePrompt() {
    switch (ending_) {
      case Ending::F6100:
      case Ending::F6101:
        return random_.chance(70) ? random_.pick(std::array{Prompt::size, Prompt::answer})
                                  : random_.pick(std::array{Prompt::observation, Prompt::level});
      case Ending::F6302:
      case Ending::F6303:
        return random_.pick(std::array{Prompt::size, Prompt::answer});
      case Ending::F6102:
      case Ending::F6103:
      case Ending::F6104:
        return random_.pick(std::array{Prompt::observation, Prompt::level});
      case Ending::M6104:
        return Prompt::observation;
      default:
        return random_.pick(std::array{Prompt::size, Prompt::observation, Prompt::level, Prompt::answer});
    }
  }

  bool fail(Prompt prompt) {
    if (ending_ == Ending::F6501) {
      // The end of input: the file stops, or its last line ends in Ctrl-Z.
      switch (random_.range(0, 3)) {
        case 0:
          out_.raw("5\x1a\r\n");
          break;
        case 1:
          out_.raw(" \x1a");
          break;
        case 2:
          out_.raw("\n\n");
          break;
        default:
          break;
      }
      return false;
    }
    out_.rawLine(faultyValue(random_, ending_, prompt));
    if (random_.chance(30)) out_.rawLine("3");  // never read
    return false;
  }

  // Observations whose sum or squares pass the double range when stored.
  void overflowingSample(int n) {
    const int shape = static_cast<int>(random_.range(0, 2));
    for (int i = 0; i < n; ++i) {
      if (shape == 0) {
        // One huge value among zeros: its squared deviation passes the range.
        if (i == 0) {
          out_.observation(random_.chance(50) ? 1 : -1, static_cast<int>(random_.range(160, 300)), false);
        } else {
          out_.observation(0, 0, false);
        }
      } else if (shape == 1) {
        out_.observation(16, 307, false);  // the sum passes the range
      } else {
        out_.observation(i % 2 == 0 ? 1 : 9, 155, false);  // the squares pass the range
      }
    }
  }

  Random& random_;
  Ending ending_;
  SessionWriter out_;
  bool answeredOne_ = false;
};

// The everyday cycles of the long session.
void everydayLine(std::string& out, const char* text) {
  out += text;
  out += '\n';
}

void everydayNumber(std::string& out, double value, std::chars_format format, int precision) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, format, precision);
  if (result.ec != std::errc{}) std::abort();
  std::string text(digits, result.ptr);
  if (format == std::chars_format::scientific) std::replace(text.begin(), text.end(), 'e', 'E');
  out += text;
  out += '\n';
}

void everydayCycle(std::string& out, Random& random) {
  const auto n = static_cast<int>(random.range(3, 25));
  if (random.uniform() < 0.03) everydayLine(out, random.uniform() < 0.5 ? "30" : "2");
  everydayNumber(out, n, std::chars_format::fixed, 0);

  static constexpr std::array kMagnitudes = {0.1, 1.0, 10.0, 100.0, 1000.0, 10000.0};
  const double base = random.pick(kMagnitudes) * (1.0 + random.uniform());
  const double spread = base * 1e-3 * (1.0 + random.uniform());
  const auto decimals = static_cast<int>(random.range(2, 6));
  const int gross = random.uniform() < 0.33 ? static_cast<int>(random.range(1, 2)) : 0;
  for (int i = 0; i < n; ++i) {
    double value = base + spread * (2.0 * random.uniform() - 1.0);
    if (i < gross) value += spread * (random.uniform() < 0.5 ? 1.0 : -1.0) * (8.0 + 8.0 * random.uniform());
    if (random.uniform() < 0.1) {
      everydayNumber(out, value, std::chars_format::scientific, decimals + 2);
    } else if (random.uniform() < 0.05) {
      out += "  ";
      everydayNumber(out, value, std::chars_format::fixed, decimals);
    } else {
      everydayNumber(out, value, std::chars_format::fixed, decimals);
    }
  }
  if (random.uniform() < 0.03) everydayLine(out, "0.1");
  everydayLine(out, random.uniform() < 0.5 ? "0.05" : "0.01");
}

int usage() {
  std::fprintf(stderr,
               "usage: make_sessions SEED COUNT DIRECTORY\n"
               "       make_sessions --cycles CYCLES [SEED] > session.in\n");
  return 2;
}

// One long session of valid cycles on standard output.
int writeLongSession(long cycles, std::uint64_t seed) {
  if (cycles < 1) {
    std::fprintf(stderr, "make_sessions: CYCLES must be at least 1\n");
    return 2;
  }
  Random random(seed);
  std::string text;
  for (long c = 1; c <= cycles; ++c) {
    everydayCycle(text, random);
    everydayLine(text, c < cycles ? "1" : "0");
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && argc <= 4 && std::string_view(argv[1]) == "--cycles") {
    return writeLongSession(std::strtol(argv[2], nullptr, 10),
                            argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1);
  }
  if (argc != 4) return usage();

  const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const long count = std::strtol(argv[2], nullptr, 10);
  const std::string directory = argv[3];
  for (long index = 0; index < count; ++index) {
    // Each session has its own sequence, so a session does not change when others do.
    Random random(seed * 0x100000001B3ULL + static_cast<std::uint64_t>(index));
    random.next();
    // Every third session ends with an error, taking the codes in turn.
    const Ending ending = index % 3 == 2
                              ? kErrorEndings[static_cast<std::size_t>(index / 3) % kErrorEndings.size()]
                              : Ending::normal;
    const std::string text = SessionMaker(random, ending).make();
    char name[32];
    std::snprintf(name, sizeof name, "/s%05ld.in", index);
    std::ofstream file(directory + name, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) {
      std::fprintf(stderr, "make_sessions: cannot write %s%s\n", directory.c_str(), name);
      return 1;
    }
  }
  return 0;
}
